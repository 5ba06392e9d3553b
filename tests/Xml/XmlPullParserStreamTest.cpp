#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <pthread.h>
#include <time.h>
#include <gtest/gtest.h>
#include "Core/Io/IStream.h"
#include "Core/Thread/FunctorMember.h"
#include "Core/Thread/Job.h"
#include "Core/Thread/JobManager.h"
#include "PullParserSupport.h"
#include "Xml/XmlPullParser.h"

using namespace korvane;
using namespace korvane::xml;
using namespace korvane::xml::test;

namespace
{

int64_t threadNanoseconds(clockid_t clock)
{
	timespec time{};
	clock_gettime(clock, &time);
	return int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Serves a document in the pieces the test chooses, records what each read returned, and can
// hold a read back until released or fail it.
class ScriptedStream : public IStream
{
public:
	explicit ScriptedStream(std::string bytes) : m_bytes(std::move(bytes)) {}

	// The read that starts at `offset` waits for unblock(); reaching it is announced.
	void stallAt(size_t offset) { m_stallAt = offset; }

	// The read that starts at `offset` fails.
	void failAt(size_t offset) { m_failAt = offset; }

	void waitUntilStalled()
	{
		std::unique_lock<std::mutex> lock(m_lock);
		m_changed.wait(lock, [this] { return m_stalled; });
	}

	// Not named release: that would hide the reference count's release from Ref, which then
	// never frees the stream.
	void unblock()
	{
		std::lock_guard<std::mutex> lock(m_lock);
		m_released = true;
		m_changed.notify_all();
	}

	// Returns once `count` reads have been made: with the first, the parse job has started on a
	// worker before the consumer asks for events, so the worker stays the producer.
	void waitForReads(size_t count)
	{
		std::unique_lock<std::mutex> lock(m_lock);
		m_changed.wait(lock, [this, count] { return m_reads.size() >= count; });
	}

	std::vector<int32_t> reads()
	{
		std::lock_guard<std::mutex> lock(m_lock);
		return m_reads;
	}

	void close() override {}
	bool canRead() override { return true; }
	bool canWrite() override { return false; }
	bool canSeek() override { return false; }
	int32_t tell() override { return int32_t(m_position); }
	int32_t available() override { return int32_t(m_bytes.size() - m_position); }
	int32_t seek(SeekOriginType origin, int32_t offset) override { return -1; }
	int32_t write(const void* block, int32_t count) override { return 0; }
	void flush() override {}

	int32_t read(void* block, int32_t count) override
	{
		std::unique_lock<std::mutex> lock(m_lock);
		if (m_position == m_stallAt)
		{
			m_stalled = true;
			m_changed.notify_all();
			m_changed.wait(lock, [this] { return m_released; });
		}
		int32_t result;
		if (m_position == m_failAt)
			result = -1;
		else
		{
			result = int32_t(std::min<size_t>(size_t(count), m_bytes.size() - m_position));
			std::copy_n(m_bytes.data() + m_position, result, static_cast<char*>(block));
			m_position += size_t(result);
		}
		m_reads.push_back(result);
		m_changed.notify_all();
		return result;
	}

private:
	std::string m_bytes;
	size_t m_position = 0;
	size_t m_stallAt = std::string::npos;
	size_t m_failAt = std::string::npos;
	std::mutex m_lock;
	std::condition_variable m_changed;
	bool m_stalled = false;
	bool m_released = false;
	std::vector<int32_t> m_reads;
};

// <r> with `count` children <e i="n"/>, padded by a comment to exactly `size` bytes when asked.
std::string makeDocument(int count, size_t size = 0)
{
	std::string body;
	for (int i = 0; i < count; ++i)
		body += "<e i=\"" + std::to_string(i) + "\"/>";
	std::string document = "<r>" + body + "</r>";
	if (size > 0)
	{
		const size_t frame = document.size() + 7;	// "<!--" and "-->"
		EXPECT_GE(size, frame);
		document = "<r>" + body + "<!--" + std::string(size - frame, 'p') + "--></r>";
		EXPECT_EQ(document.size(), size);
	}
	return document;
}

// Pulls the whole document, checking every child in order; answers the last kind.
PullEventKind pullChildren(XmlPullParser& parser, int count, std::atomic<int>* progress = nullptr)
{
	EXPECT_EQ(parser.next(), PullEventKind::DocumentStart);
	EXPECT_EQ(parser.next(), PullEventKind::ElementStart);
	for (int i = 0; i < count; ++i)
	{
		if (progress)
			progress->store(i);
		const PullEventKind start = parser.next();
		if (start != PullEventKind::ElementStart)
		{
			ADD_FAILURE() << "child " << i << " missing";
			return start;
		}
		EXPECT_EQ(parser.getEvent().attributes.at(0).second, std::to_wstring(i));
		EXPECT_EQ(parser.next(), PullEventKind::ElementEnd);
	}
	EXPECT_EQ(parser.next(), PullEventKind::ElementEnd);
	return parser.next();
}

struct BlockCase
{
	size_t size;
	std::vector<int32_t> reads;
};

void PrintTo(const BlockCase& block, std::ostream* out)
{
	*out << block.size << " bytes";
}

class PullBlocks : public ::testing::TestWithParam<BlockCase>
{
};

// The stream is read in blocks of 4096 bytes; a short read is the final block, so a document
// of a whole number of blocks ends with an empty final read.
TEST_P(PullBlocks, ReadsWholeBlocksThenFinalShortOne)
{
	Ref<ScriptedStream> stream = new ScriptedStream(makeDocument(3, GetParam().size));
	XmlPullParser parser(stream);
	EXPECT_EQ(pullChildren(parser, 3), PullEventKind::DocumentEnd);
	EXPECT_EQ(stream->reads(), GetParam().reads);
}

INSTANTIATE_TEST_SUITE_P(XmlPullParser, PullBlocks, ::testing::Values(
	BlockCase{ 4095, { 4095 } },
	BlockCase{ 4096, { 4096, 0 } },
	BlockCase{ 4097, { 4096, 1 } },
	BlockCase{ 8192, { 4096, 4096, 0 } }));

// <r> with `count` children <e i="n">tn</e> and then `trail` empty children <q/>, checked
// event by event.
void pullRepeatedChildren(int count, int trail)
{
	std::string document = "<r>";
	for (int i = 0; i < count; ++i)
		document += "<e i=\"" + std::to_string(i) + "\">t" + std::to_string(i) + "</e>";
	for (int i = 0; i < trail; ++i)
		document += "<q/>";
	document += "</r>";
	XmlPullParser parser(streamOver(document));

	EXPECT_EQ(pullAll(parser, 2), L"[ <r");
	for (int i = 0; i < count; ++i)
	{
		ASSERT_EQ(parser.next(), PullEventKind::ElementStart);
		ASSERT_EQ(describe(parser.getEvent()), L"<e i=" + std::to_wstring(i));
		ASSERT_EQ(parser.next(), PullEventKind::Text);
		ASSERT_EQ(describe(parser.getEvent()), L"Tt" + std::to_wstring(i));
		ASSERT_EQ(parser.next(), PullEventKind::ElementEnd);
		ASSERT_EQ(describe(parser.getEvent()), L"</e");
	}
	for (int i = 0; i < trail; ++i)
		ASSERT_EQ(pullAll(parser, 2), L"<q </q");
	EXPECT_EQ(pullAll(parser), L"</r ]");
	EXPECT_TRUE(parser.getEvent().value.empty());
	EXPECT_TRUE(parser.getEvent().attributes.empty());
}

// Far more events than the ring holds: the producer waits for room and nothing is lost, and
// reused slots carry nothing over from earlier events.
TEST(XmlPullParser, DeliversMoreEventsThanTheRingHolds)
{
	// Three endings, so that the last event lands on slots that held each kind before.
	for (const int trail : { 0, 1, 2 })
	{
		SCOPED_TRACE(trail);
		pullRepeatedChildren(20000, trail);
	}
}

// A stream that fails ends the data: the events before stay readable, then None without any
// wait, since the producer has stopped for good.
TEST(XmlPullParser, FailedStreamEndsWithNone)
{
	LogCapture errors(log::error);
	Ref<ScriptedStream> stream = new ScriptedStream(makeDocument(2000));
	stream->failAt(4096);
	XmlPullParser parser(stream);
	EXPECT_EQ(parser.next(), PullEventKind::DocumentStart);
	EXPECT_EQ(parser.next(), PullEventKind::ElementStart);
	int elements = 0;
	while (parser.next() == PullEventKind::ElementStart)
	{
		++elements;
		EXPECT_EQ(parser.next(), PullEventKind::ElementEnd);
	}
	EXPECT_EQ(parser.getEvent().kind, PullEventKind::None);
	EXPECT_GT(elements, 100);
	EXPECT_LT(elements, 2000);
	EXPECT_EQ(parser.next(), PullEventKind::None);
	EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"XML parse error" });
	EXPECT_EQ(stream->reads(), (std::vector<int32_t>{ 4096, -1 }));
}

// A producer that is only waiting for a slow stream must not end the document, however
// quiet it stays. The watchdog is set to 0 so that the consumer finds the ring empty again and
// again while the stream is held.
TEST(XmlPullParser, SlowStreamIsWaitedFor)
{
	const int count = 2000;
	Ref<ScriptedStream> stream = new ScriptedStream(makeDocument(count));
	stream->stallAt(2 * 4096);
	std::atomic<int> progress{ -1 };
	std::atomic<bool> finished{ false };

	// The consumer's own processor time tells how long it has looked, however busy the machine is.
	clockid_t consumerClock;
	ASSERT_EQ(pthread_getcpuclockid(pthread_self(), &consumerClock), 0);
	std::thread releaser([&] {
		stream->waitUntilStalled();
		// Give the consumer every event made so far and let it look at the empty ring a while:
		// 20 ms of its processor time, thousands of looks.
		const int available = (2 * 4096) / int(makeDocument(1).size());
		while (progress.load() < available / 2 && !finished.load())
			std::this_thread::yield();
		// The wall-clock ceiling only ends the wait for a consumer that stopped looking.
		const int64_t looking = threadNanoseconds(consumerClock);
		const auto ceiling = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		while (threadNanoseconds(consumerClock) - looking < 20'000'000 && !finished.load() && std::chrono::steady_clock::now() < ceiling)
			std::this_thread::yield();
		stream->unblock();
	});

	XmlPullParser parser(stream, 0);
	stream->waitForReads(1);
	EXPECT_EQ(pullChildren(parser, count, &progress), PullEventKind::DocumentEnd);
	finished.store(true);
	releaser.join();
}

// Occupies every worker of the job manager until released.
class BusyWorkers
{
public:
	BusyWorkers()
		: m_count(JobManager::getUsableProcessorCount())
		, m_jobs(size_t(m_count))
	{
		for (Job& job : m_jobs)
		{
			job = bindFunctor(this, &BusyWorkers::block);
			JobManager::getInstance().add(job);
		}
		while (m_started.load() < m_count)
			std::this_thread::yield();
	}

	~BusyWorkers()
	{
		release();
		for (Job& job : m_jobs)
			job.wait();
	}

	void release()
	{
		std::lock_guard<std::mutex> lock(m_lock);
		m_released = true;
		m_changed.notify_all();
	}

private:
	int32_t m_count;
	std::vector<Job> m_jobs;
	std::atomic<int32_t> m_started{ 0 };
	std::mutex m_lock;
	std::condition_variable m_changed;
	bool m_released = false;

	void block()
	{
		m_started.fetch_add(1);
		std::unique_lock<std::mutex> lock(m_lock);
		m_changed.wait(lock, [this] { return m_released; });
	}
};

// The parse job may sit in the queue behind other jobs; the consumer waits for it.
TEST(XmlPullParser, JobQueuedBehindBusyWorkersIsWaitedFor)
{
	const int count = 3000;
	BusyWorkers workers;
	// The workers stay busy until the consumer has its element; a consumer that waited for the job
	// instead gets them back after a while, so that the job can run.
	std::mutex lock;
	std::condition_variable changed;
	bool consumed = false;
	std::thread releaser([&] {
		{
			std::unique_lock<std::mutex> held(lock);
			changed.wait_for(held, std::chrono::seconds(10), [&] { return consumed; });
		}
		workers.release();
	});

	XmlPullParser parser(streamOver(makeDocument(count)), 0);
	EXPECT_EQ(parser.next(), PullEventKind::DocumentStart);
	EXPECT_EQ(parser.next(), PullEventKind::ElementStart);
	EXPECT_EQ(parser.getEvent().value, L"r");
	{
		std::lock_guard<std::mutex> held(lock);
		consumed = true;
	}
	changed.notify_all();
	releaser.join();
	EXPECT_EQ(parser.next(), PullEventKind::ElementStart);
}

// Parsers used on job workers while every worker is busy with one, so that no parse job can
// start: each consumer parses its document itself.
class ParsersOnEveryWorker
{
public:
	ParsersOnEveryWorker(int32_t count, int children)
		: m_count(count)
		, m_children(children)
		, m_jobs(size_t(count))
	{
		for (Job& job : m_jobs)
		{
			job = bindFunctor(this, &ParsersOnEveryWorker::parse);
			JobManager::getInstance().add(job);
		}
	}

	// The number of documents read to their end; -1 when the parsers did not finish in time.
	int32_t waitForEnds()
	{
		std::unique_lock<std::mutex> lock(m_lock);
		if (!m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_finished == m_count; }))
			return -1;
		for (Job& job : m_jobs)
			job.wait();
		return m_complete;
	}

private:
	int32_t m_count;
	int m_children;
	std::vector<Job> m_jobs;
	std::atomic<int32_t> m_started{ 0 };
	std::mutex m_lock;
	std::condition_variable m_changed;
	int32_t m_finished = 0;
	int32_t m_complete = 0;

	void parse()
	{
		// Every worker holds one of these jobs before any parser starts.
		m_started.fetch_add(1);
		while (m_started.load() < m_count)
			std::this_thread::yield();

		XmlPullParser parser(streamOver(makeDocument(m_children)));
		const bool complete = pullChildren(parser, m_children) == PullEventKind::DocumentEnd;

		std::lock_guard<std::mutex> lock(m_lock);
		++m_finished;
		m_complete += complete ? 1 : 0;
		m_changed.notify_all();
	}
};

TEST(XmlPullParser, ParsersOnEveryBusyWorkerReadTheirDocuments)
{
	const int32_t workers = JobManager::getUsableProcessorCount();
	ParsersOnEveryWorker parsers(workers, 3000);
	const int32_t complete = parsers.waitForEnds();
	if (complete < 0)
	{
		// The workers are stuck for good; nothing can end this process cleanly.
		ADD_FAILURE() << "parsers on busy workers never finished";
		std::abort();
	}
	EXPECT_EQ(complete, workers);
}

// Elements with zero to three attributes, each holding a text of up to a few thousand
// characters with blanks, tabs and line feeds around it, so that texts run across blocks and
// batches; the expected events are built alongside the document.
struct ExpectedEvent
{
	PullEventKind kind;
	std::wstring value;
	std::vector<PullEvent::Attribute> attributes;
};

std::string makeTextDocument(std::vector<ExpectedEvent>& expected)
{
	const char* const blanks = " \t\n";
	std::string document = "<r>\n";
	expected = { { PullEventKind::DocumentStart, L"", {} }, { PullEventKind::ElementStart, L"r", {} } };
	for (int i = 0; i < 600; ++i)
	{
		ExpectedEvent start{ PullEventKind::ElementStart, L"e", {} };
		document += "<e";
		for (int k = 0; k < i % 4; ++k)
		{
			const std::string value = std::to_string(i) + "&amp;" + std::to_string(k);
			document += " a" + std::to_string(k) + "=\"" + value + "\"";
			start.attributes.emplace_back(L"a" + std::to_wstring(k), std::to_wstring(i) + L"&" + std::to_wstring(k));
		}
		document += ">";
		expected.push_back(start);

		// U+00E9 and U+1F600 arrive as UTF-16 units.
		const size_t inner = size_t(i * 131 % 3000);
		document += std::string(size_t(i % 5), blanks[i % 3]) + "x" + std::string(inner, 'y') + " z\xC3\xA9\xF0\x9F\x98\x80" +
			std::string(size_t(i % 7), blanks[(i + 1) % 3]) + "</e>\n\t";
		expected.push_back({ PullEventKind::Text, L"x" + std::wstring(inner, L'y') + L" z\u00E9\xD83D\xDE00", {} });
		expected.push_back({ PullEventKind::ElementEnd, L"e", {} });
	}
	document += "</r>";
	expected.push_back({ PullEventKind::ElementEnd, L"r", {} });
	expected.push_back({ PullEventKind::DocumentEnd, L"", {} });
	return document;
}

void pullTextDocument(bool onWorker)
{
	std::vector<ExpectedEvent> expected;
	Ref<ScriptedStream> stream = new ScriptedStream(makeTextDocument(expected));
	XmlPullParser parser(stream);
	if (onWorker)
		stream->waitForReads(1);
	for (size_t i = 0; i < expected.size(); ++i)
	{
		SCOPED_TRACE(i);
		ASSERT_EQ(parser.next(), expected[i].kind);
		ASSERT_EQ(parser.getEvent().value, expected[i].value);
		ASSERT_EQ(parser.getEvent().attributes, expected[i].attributes);
	}
	EXPECT_EQ(parser.next(), PullEventKind::DocumentEnd);
}

TEST(XmlPullParser, TextsAndAttributesAcrossBlocks)
{
	pullTextDocument(true);
}

// The same with the consumer asking before the job starts, so that it parses the document
// itself, and with every worker busy, so that it surely does.
TEST(XmlPullParser, TextsAndAttributesParsedByConsumer)
{
	pullTextDocument(false);
	BusyWorkers workers;
	pullTextDocument(false);
}

// Destroying the parser stops a producer that waits for room in a full ring.
TEST(XmlPullParser, DestroyingStopsProducerOnFullRing)
{
	Ref<ScriptedStream> stream = new ScriptedStream(makeDocument(20000));
	{
		XmlPullParser parser(stream);
		// The worker fills the ring within its second block.
		stream->waitForReads(2);
		EXPECT_EQ(parser.next(), PullEventKind::DocumentStart);
		EXPECT_EQ(parser.next(), PullEventKind::ElementStart);
	}
	// It stopped at the block that filled the ring instead of reading to the end.
	const std::vector<int32_t> reads = stream->reads();
	ASSERT_FALSE(reads.empty());
	EXPECT_EQ(reads.back(), 4096);
	EXPECT_LT(reads.size(), 50u);
}

// Destroying it before any event is taken, or while the producer is still queued, also ends.
TEST(XmlPullParser, DestroyingBeforeReading)
{
	LogCapture errors(log::error);
	for (int i = 0; i < 50; ++i)
		XmlPullParser parser(streamOver(makeDocument(100 * i)));
	EXPECT_TRUE(errors.lines().empty());

	BusyWorkers workers;
	XmlPullParser* parser = new XmlPullParser(streamOver(makeDocument(10)));
	std::thread destroyer([parser] { delete parser; });
	workers.release();
	destroyer.join();
	EXPECT_TRUE(errors.lines().empty());
}

}
