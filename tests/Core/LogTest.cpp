/*
 * Follows log text from the stream operators, through the assembly of lines for each thread, to a
 * sink, and from the default sinks to the console, the debug output and an attached file. Tests
 * either put a CaptureSink on a stream to see whole lines, or redirect descriptors 1 and 2 to see
 * exact bytes. Streams, environment and descriptors are shared by the whole process, so scope
 * objects put them back. Results are read after the writing threads are joined. writeLines and
 * expectedPayload build the same text and must change together.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Log/DebugOutput.h"
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"

using namespace korvane;

namespace
{

// Collects the lines a stream hands over; safe to call from several threads.
class CaptureSink : public ILogSink
{
public:
	void log(const std::wstring& line) override
	{
		std::lock_guard<std::mutex> lock(m_lock);
		m_lines.push_back(line);
	}

	// Returns a copy made under the lock, so the caller can walk it without holding up or racing
	// with writers.
	std::vector<std::wstring> lines()
	{
		std::lock_guard<std::mutex> lock(m_lock);
		return m_lines;
	}

private:
	std::mutex m_lock;
	std::vector<std::wstring> m_lines;
};

// Sends a stream's lines to a capturing sink for the life of the scope.
class ScopedCapture
{
public:
	explicit ScopedCapture(LogStream& stream) : m_stream(stream), m_previous(stream.setTarget(&sink)) {}

	// The body runs before the members are destroyed, so the stream lets go of sink while it still
	// exists. Captures on the same stream must end in reverse order, or an older target would be
	// put back too early.
	~ScopedCapture() { m_stream.setTarget(m_previous); }

	// Must stay declared before m_previous: members are built in declaration order, and
	// initialising m_previous already hands this sink to the stream.
	CaptureSink sink;

private:
	LogStream& m_stream;
	ILogSink* m_previous;
};

// Redirects a file descriptor (1 or 2) into a temporary file until finish().
class CapturedDescriptor
{
public:
	explicit CapturedDescriptor(int fd) : m_fd(fd)
	{
		// Writes out what is still buffered, so that earlier output does not end up in the
		// temporary file.
		std::fflush(nullptr);
		m_file = std::tmpfile();
		// Keeps the original destination open under another number, for finish() to restore.
		m_saved = ::dup(fd);
		::dup2(::fileno(m_file), fd);
	}

	~CapturedDescriptor() { finish(); }

	// Puts the descriptor back and returns what was written to it. m_file is null after the first
	// call, so later calls, the destructor's included, just return the stored text.
	std::string finish()
	{
		if (!m_file)
			return m_text;
		// Buffered text has to go out while the descriptor still points at the temporary file;
		// after the dup2 it would reach the real console.
		std::fflush(nullptr);
		::dup2(m_saved, m_fd);
		::close(m_saved);
		// The duplicated descriptor shares its file offset with m_file, so the writes left it at
		// the end.
		std::rewind(m_file);
		char buffer[4096];
		size_t n;
		while ((n = std::fread(buffer, 1, sizeof(buffer), m_file)) > 0)
			m_text.append(buffer, n);
		std::fclose(m_file);
		m_file = nullptr;
		return m_text;
	}

private:
	int m_fd;
	int m_saved = -1;
	FILE* m_file = nullptr;
	std::string m_text;
};

// Sets a variable, or removes it when value is null, and undoes this at the end of the scope. Only
// the pointer to the name is kept, so the name must outlive the object, as a literal does.
class ScopedEnvironment
{
public:
	ScopedEnvironment(const char* name, const char* value) : m_name(name)
	{
		// Copied into a string, because the setenv or unsetenv below may invalidate the pointer
		// from getenv.
		if (const char* old = std::getenv(name))
			m_old = old;
		if (value)
			::setenv(name, value, 1);
		else
			::unsetenv(name);
	}

	~ScopedEnvironment()
	{
		if (m_old.empty())
			::unsetenv(m_name);
		else
			::setenv(m_name, m_old.c_str(), 1);
	}

private:
	const char* m_name;
	std::string m_old;
};

std::wstring expectedPayload(int32_t thread, int32_t line)
{
	return L"thread " + std::to_wstring(thread) + L" line " + std::to_wstring(line) + L" " +
		std::wstring(size_t(line % 61), wchar_t(L'a' + thread));
}

// Writes each line in several pieces, so that interleaving threads would show.
void writeLines(OutputStream& stream, int32_t thread, int32_t count)
{
	for (int32_t i = 0; i < count; ++i)
		stream << L"thread " << thread << L" line " << i << L" " << std::wstring(size_t(i % 61), wchar_t(L'a' + thread)) << Endl;
}

// Every expected line of every thread exactly once, each whole.
void expectAllLines(const std::vector<std::wstring>& lines, int32_t threadCount, int32_t lineCount)
{
	// The total catches extra or torn lines, the counts below missing and repeated ones. Looking
	// up a line that never came yields 0.
	EXPECT_EQ(size_t(threadCount * lineCount), lines.size());
	std::map<std::wstring, int32_t> seen;
	for (const std::wstring& line : lines)
		++seen[line];
	for (int32_t t = 0; t < threadCount; ++t)
	{
		for (int32_t i = 0; i < lineCount; ++i)
			EXPECT_EQ(1, seen[expectedPayload(t, i)]) << t << " " << i;
	}
}

// Cuts the text at each separator and expects one after the last piece. For "a\nb\n", start moves
// from 0 to 2 to 4, the size of the text, and the result is "a" and "b".
std::vector<std::string> splitBytes(const std::string& text, const std::string& separator)
{
	std::vector<std::string> pieces;
	size_t start = 0;
	for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + separator.size())
		pieces.push_back(text.substr(start, end - start));
	EXPECT_EQ(text.size(), start) << "text does not end with a separator";
	return pieces;
}

std::vector<std::wstring> widen(const std::vector<std::string>& lines)
{
	std::vector<std::wstring> wide;
	for (const std::string& line : lines)
		wide.push_back(core::narrowToWide(line));
	return wide;
}

}

TEST(LogTest, LinesFromSeveralThreadsArriveWholeAtEachSink)
{
	constexpr int32_t threadCount = 8;
	constexpr int32_t lineCount = 300;

	ScopedCapture info(log::info);
	ScopedCapture warning(log::warning);
	ScopedCapture error(log::error);
	ScopedCapture debug(log::debug);
	LogStream* streams[] = { &log::info, &log::warning, &log::error, &log::debug };

	std::vector<std::thread> threads;
	for (int32_t t = 0; t < threadCount; ++t)
	{
		// t is captured by value, since the loop changes it while earlier threads are running.
		threads.emplace_back([&, t] {
			for (LogStream* stream : streams)
				writeLines(*stream, t, lineCount);
		});
	}
	for (std::thread& thread : threads)
		thread.join();

	// Each sink must hold 8 * 300 = 2400 lines.
	for (ScopedCapture* capture : { &info, &warning, &error, &debug })
		expectAllLines(capture->sink.lines(), threadCount, lineCount);
}

TEST(LogTest, LineEndsAreNotPartOfTheLine)
{
	ScopedCapture capture(log::info);
	// A line feed inside the text ends the line just as Endl does, and a carriage return is
	// dropped wherever it stands.
	log::info << L"first\r\n";
	log::info << L"mid\rdle" << Endl;
	log::info << L"unfinished";
	// The third text is missing here because a sink gets a line only once it has ended. The next
	// write completes it.
	EXPECT_EQ((std::vector<std::wstring>{ L"first", L"middle" }), capture.sink.lines());
	log::info << L" now" << Endl;
	log::info << Endl;
	EXPECT_EQ((std::vector<std::wstring>{ L"first", L"middle", L"unfinished now", L"" }), capture.sink.lines());
}

TEST(LogTest, LinesOfOneThreadDoNotMixWithAnother)
{
	ScopedCapture capture(log::warning);
	// This piece is still pending when the other thread finishes its line. Pending text is kept
	// per thread, so "other" arrives first and the two pieces here join up afterwards.
	log::warning << L"main begins ";
	std::thread([] { log::warning << L"other" << Endl; }).join();
	log::warning << L"and ends" << Endl;
	EXPECT_EQ((std::vector<std::wstring>{ L"other", L"main begins and ends" }), capture.sink.lines());
}

TEST(LogTest, WithoutTargetLinesAreDropped)
{
	ILogSink* previous = log::info.setTarget(nullptr);
	log::info << L"dropped" << Endl;
	{
		// The capture finds a null target and must put null back; the original sink returns only
		// with the last call of the test.
		ScopedCapture capture(log::info);
		log::info << L"kept" << Endl;
		EXPECT_EQ((std::vector<std::wstring>{ L"kept" }), capture.sink.lines());
	}
	log::info.setTarget(previous);
}

TEST(LogTest, StreamsAreOutputStreams)
{
	EXPECT_EQ(&OutputStream::getClassTypeInfo(), &log::info.getTypeInfo());
	EXPECT_EQ(OutputStream::LineEndLf, log::debug.getLineEnd());
	EXPECT_NE(nullptr, log::info.getTarget());
	EXPECT_NE(log::info.getTarget(), log::error.getTarget());
}

TEST(LogTest, ConsolePrefixesAndDebuggerOutput)
{
	ScopedEnvironment debugOutput("KORVANE_DEBUG_OUTPUT", "1");
	CapturedDescriptor out(STDOUT_FILENO);
	CapturedDescriptor err(STDERR_FILENO);
	// Becomes two and three bytes of UTF-8 in the expected output.
	log::info << L"plain " << std::wstring{ wchar_t(0xE9), wchar_t(0x20AC) } << Endl;
	log::warning << L"Unable to connect to Target Manager; unable to debug" << Endl;
	log::error << L"Something failed; " << 42 << Endl;
	// Both descriptors are restored before any expectation, so that a failure message reaches the
	// real console instead of a temporary file.
	const std::string outText = out.finish();
	const std::string errText = err.finish();

	EXPECT_EQ("plain \xC3\xA9\xE2\x82\xAC\n"
		"(WARN) Unable to connect to Target Manager; unable to debug\n", outText);
	// The debug output also goes to stderr and has no prefix, so the error appears twice: once
	// from the console sink and once from there.
	EXPECT_EQ("plain \xC3\xA9\xE2\x82\xAC\n"
		"Unable to connect to Target Manager; unable to debug\n"
		"(ERROR) Something failed; 42\n"
		"Something failed; 42\n", errText);
}

TEST(LogTest, DebuggerOutputIsDroppedUnlessAskedFor)
{
	ScopedEnvironment debugOutput("KORVANE_DEBUG_OUTPUT", nullptr);
	// With the variable removed, an attached debugger can still turn the output on, and stderr
	// would then not stay empty.
	if (core::isDebugOutputEnabled())
		GTEST_SKIP() << "a debugger is attached";
	CapturedDescriptor out(STDOUT_FILENO);
	CapturedDescriptor err(STDERR_FILENO);
	log::warning << L"careful" << Endl;
	log::debug << L"not shown" << Endl;
	const std::string outText = out.finish();
	const std::string errText = err.finish();
	EXPECT_EQ("(WARN) careful\n", outText);
	EXPECT_EQ("", errText);
}

TEST(LogTest, DebugLinesCarryTheThreadId)
{
	ScopedEnvironment debugOutput("KORVANE_DEBUG_OUTPUT", "1");
	CapturedDescriptor out(STDOUT_FILENO);
	CapturedDescriptor err(STDERR_FILENO);
	log::debug << L"hello" << Endl;
	pid_t otherId = 0;
	std::thread([&] {
		// Read inside the thread, as the id belongs to the caller; the join makes the value
		// visible here.
		otherId = ::gettid();
		log::debug << L"from another thread" << Endl;
	}).join();
	const std::string outText = out.finish();
	const std::string errText = err.finish();

	EXPECT_EQ("", outText);
	// Debug lines end in a carriage return and line feed, while console lines end in a line feed
	// alone.
	EXPECT_EQ("(" + std::to_string(::gettid()) + ") hello\r\n(" + std::to_string(otherId) + ") from another thread\r\n", errText);
}

TEST(LogTest, ConsoleLinesFromSeveralThreadsStayWhole)
{
	constexpr int32_t threadCount = 6;
	constexpr int32_t lineCount = 200;
	ScopedEnvironment debugOutput("KORVANE_DEBUG_OUTPUT", nullptr);
	CapturedDescriptor out(STDOUT_FILENO);
	std::vector<std::thread> threads;
	for (int32_t t = 0; t < threadCount; ++t)
		threads.emplace_back([t] { writeLines(log::warning, t, lineCount); });
	for (std::thread& thread : threads)
		thread.join();
	const std::string outText = out.finish();

	std::vector<std::string> lines = splitBytes(outText, "\n");
	for (std::string& line : lines)
	{
		// Searching backwards from position 0 can match only at the start, so this tests for a
		// prefix. The prefix is 7 characters long, which is what the erase removes.
		EXPECT_EQ(0u, line.rfind("(WARN) ", 0)) << line;
		line.erase(0, 7);
	}
	expectAllLines(widen(lines), threadCount, lineCount);
}

TEST(LogTest, LogFileTakesUtf8LinesWithCrLf)
{
	constexpr int32_t threadCount = 4;
	constexpr int32_t lineCount = 100;
	ScopedEnvironment debugOutput("KORVANE_DEBUG_OUTPUT", nullptr);
	Ref<DynamicMemoryStream> file = new DynamicMemoryStream();

	CapturedDescriptor out(STDOUT_FILENO);
	CapturedDescriptor err(STDERR_FILENO);
	// While a file is attached, these three streams write to it instead of the console, so both
	// captures must stay empty.
	log::attachFile(file);
	log::info << L"Log file \"Application.log\" created" << Endl;
	log::warning << L"warned " << std::wstring{ wchar_t(0xE9) } << Endl;
	// The two surrogates are encoded one by one, as three bytes each, and not joined into a single
	// four-byte sequence.
	log::error << L"failed " << std::wstring{ wchar_t(0xD83D), wchar_t(0xDE00) } << Endl;
	std::vector<std::thread> threads;
	for (int32_t t = 0; t < threadCount; ++t)
	{
		threads.emplace_back([t] {
			writeLines(log::info, t, lineCount);
			writeLines(log::warning, t, lineCount);
			writeLines(log::error, t, lineCount);
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	log::detachFile();
	const std::string outText = out.finish();
	const std::string errText = err.finish();

	EXPECT_EQ("", outText);
	EXPECT_EQ("", errText);

	const std::string bytes(file->getBuffer().begin(), file->getBuffer().end());
	const std::string head =
		"Log file \"Application.log\" created\r\n"
		"warned \xC3\xA9\r\n"
		"failed \xED\xA0\xBD\xED\xB8\x80\r\n";
	// Written before the threads start, so these lines have a fixed place. The assertion ends the
	// test on a mismatch, before substr could throw on a buffer shorter than head.
	ASSERT_EQ(head, bytes.substr(0, head.size()));

	const std::vector<std::string> lines = splitBytes(bytes.substr(head.size()), "\r\n");
	for (const std::string& line : lines)
		EXPECT_EQ(std::string::npos, line.find_first_of("\r\n")) << line;
	std::vector<std::wstring> threadLines = widen(lines);
	// Each thread wrote its lines to three streams.
	std::map<std::wstring, int32_t> seen;
	for (const std::wstring& line : threadLines)
		++seen[line];
	// Three streams, four threads and 100 lines make 1200 lines, with each payload seen three
	// times.
	EXPECT_EQ(size_t(3 * threadCount * lineCount), threadLines.size());
	for (int32_t t = 0; t < threadCount; ++t)
	{
		for (int32_t i = 0; i < lineCount; ++i)
			EXPECT_EQ(3, seen[expectedPayload(t, i)]);
	}

	// Detached, the streams are back on the console and the file takes nothing more.
	const size_t size = file->getBuffer().size();
	CapturedDescriptor again(STDOUT_FILENO);
	log::info << L"console again" << Endl;
	EXPECT_EQ("console again\n", again.finish());
	EXPECT_EQ(size, file->getBuffer().size());
	EXPECT_EQ(OutputStream::LineEndLf, log::info.getLineEnd());
}

TEST(LogTest, DebugStreamStaysOffTheLogFile)
{
	ScopedEnvironment debugOutput("KORVANE_DEBUG_OUTPUT", "1");
	Ref<DynamicMemoryStream> file = new DynamicMemoryStream();
	CapturedDescriptor err(STDERR_FILENO);
	log::attachFile(file);
	log::debug << L"debug only" << Endl;
	log::detachFile();
	const std::string errText = err.finish();
	EXPECT_TRUE(file->getBuffer().empty());
	// The search starts at the closing bracket, so the thread id in front of it does not matter.
	EXPECT_NE(std::string::npos, errText.find(") debug only\r\n"));
}
