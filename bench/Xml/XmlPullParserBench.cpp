#include <benchmark/benchmark.h>
#include <expat.h>
#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include "Core/Io/AccessMode.h"
#include "Core/Io/NativeStream.h"
#include "Xml/XmlPullParser.h"

using namespace korvane;

namespace
{

// A settings- and object-like document of about 40 MB: nested elements with attributes,
// short texts and some non-ASCII, written once per run to a temporary file.
const std::string& documentPath()
{
	static const std::string path = [] {
		std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<object type=\"korvane.PropertyGroup\">\n";
		for (int i = 0; text.size() < 40u * 1024 * 1024; ++i)
		{
			text += "\t<item type=\"korvane.PropertyString\" version=\"" + std::to_string(i % 7) + "\">\n";
			text += "\t\t<name>Group" + std::to_string(i / 100) + "/Key" + std::to_string(i) + "</name>\n";
			text += "\t\t<value>Caf\xC3\xA9 &amp; value number " + std::to_string(i * 31) + "</value>\n";
			text += "\t\t<range><min>-1.5</min><max>" + std::to_string(i) + ".25</max></range>\n";
			text += "\t\t<empty/>\n\t</item>\n";
		}
		text += "</object>\n";

		char name[] = "/tmp/korvane-xml-bench-XXXXXX";
		const int handle = mkstemp(name);
		if (handle < 0 || write(handle, text.data(), text.size()) != ssize_t(text.size()))
			std::abort();
		close(handle);
		std::atexit([] { std::remove(documentPath().c_str()); });
		return std::string(name);
	}();
	return path;
}

double processCpuSeconds()
{
	timespec now;
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// CPU time of every thread of the process per iteration, next to the wall-clock time.
void reportProcessCpu(benchmark::State& state, double start)
{
	state.counters["process_cpu_ms"] = benchmark::Counter(
		(processCpuSeconds() - start) * 1000.0 / double(state.iterations()));
}

int64_t fileSize()
{
	const int handle = open(documentPath().c_str(), O_RDONLY);
	const int64_t size = lseek(handle, 0, SEEK_END);
	close(handle);
	return size;
}

// Takes every event of the document from `parser`, as a consumer that only looks at them.
void pullAll(benchmark::State& state, xml::XmlPullParser& parser)
{
	xml::PullEventKind kind;
	while ((kind = parser.next()) != xml::PullEventKind::DocumentEnd && kind != xml::PullEventKind::None)
		benchmark::DoNotOptimize(parser.getEvent().value.size());
	if (kind != xml::PullEventKind::DocumentEnd)
		state.SkipWithError("parse failed");
}

// The pull parser as its users meet it: the consumer asks for events at once, before the
// parse job has started, and so parses on its own thread.
void BM_PullParser(benchmark::State& state)
{
	documentPath();
	const double cpuStart = processCpuSeconds();
	for (auto _ : state)
	{
		xml::XmlPullParser parser(new NativeStream(open(documentPath().c_str(), O_RDONLY), OpenRead));
		pullAll(state, parser);
	}
	reportProcessCpu(state, cpuStart);
	state.SetBytesProcessed(state.iterations() * fileSize());
}

// The parse on a job worker with the events handed across: the consumer starts 2 ms after
// construction (not timed), by which time a free worker has taken the job.
void BM_PullParserOnWorker(benchmark::State& state)
{
	documentPath();
	const double cpuStart = processCpuSeconds();
	for (auto _ : state)
	{
		xml::XmlPullParser parser(new NativeStream(open(documentPath().c_str(), O_RDONLY), OpenRead));
		state.PauseTiming();
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
		state.ResumeTiming();
		pullAll(state, parser);
	}
	reportProcessCpu(state, cpuStart);
	state.SetBytesProcessed(state.iterations() * fileSize());
}

struct Counts
{
	int64_t elements = 0;
	int64_t characters = 0;
};

void XMLCALL onStart(void* data, const XML_Char*, const XML_Char**)
{
	++static_cast<Counts*>(data)->elements;
}

void XMLCALL onEnd(void* data, const XML_Char*)
{
}

void XMLCALL onText(void* data, const XML_Char*, int length)
{
	static_cast<Counts*>(data)->characters += length;
}

// Parses the file with expat alone in the same 4096-byte blocks, with the handlers set on
// `parser`; false when expat fails.
bool parseRaw(XML_Parser parser)
{
	const int handle = open(documentPath().c_str(), O_RDONLY);
	char buffer[4096];
	bool parsed = true;
	for (;;)
	{
		const ssize_t count = read(handle, buffer, sizeof(buffer));
		const bool final = count < ssize_t(sizeof(buffer));
		if (XML_Parse(parser, buffer, int(count > 0 ? count : 0), final) != XML_STATUS_OK)
		{
			parsed = false;
			break;
		}
		if (final)
			break;
	}
	close(handle);
	return parsed;
}

// expat alone with callbacks that only count: the reference the pull parser is held to.
void BM_RawExpat(benchmark::State& state)
{
	documentPath();
	const double cpuStart = processCpuSeconds();
	for (auto _ : state)
	{
		Counts counts;
		XML_Parser parser = XML_ParserCreate(nullptr);
		XML_SetUserData(parser, &counts);
		XML_SetElementHandler(parser, &onStart, &onEnd);
		XML_SetCharacterDataHandler(parser, &onText);
		if (!parseRaw(parser))
			state.SkipWithError("parse failed");
		XML_ParserFree(parser);
		benchmark::DoNotOptimize(counts);
	}
	reportProcessCpu(state, cpuStart);
	state.SetBytesProcessed(state.iterations() * fileSize());
}

// What a consumer of the pull parser holds after each event, made on one thread straight from
// expat's callbacks: names, attribute pairs and trimmed texts as wide strings whose storage is
// reused from event to event.
struct Events
{
	xml::PullEvent event;
	size_t attributeCount = 0;
	std::basic_string<XML_Char> text;
};

void widen(std::wstring& out, const XML_Char* text, size_t length)
{
	out.resize(length);
	for (size_t i = 0; i < length; ++i)
		out[i] = wchar_t(text[i]);
}

void widen(std::wstring& out, const XML_Char* text)
{
	size_t length = 0;
	while (text[length])
		++length;
	widen(out, text, length);
}

void flushText(Events& events)
{
	size_t first = 0;
	size_t last = events.text.size();
	while (first < last && (events.text[first] == ' ' || events.text[first] == '\t' || events.text[first] == '\n'))
		++first;
	while (last > first && (events.text[last - 1] == ' ' || events.text[last - 1] == '\t' || events.text[last - 1] == '\n'))
		--last;
	if (first < last)
	{
		events.event.kind = xml::PullEventKind::Text;
		widen(events.event.value, events.text.data() + first, last - first);
		benchmark::DoNotOptimize(events.event.value.size());
	}
	events.text.clear();
}

void XMLCALL onStartEvent(void* data, const XML_Char* name, const XML_Char** attributes)
{
	Events& events = *static_cast<Events*>(data);
	flushText(events);
	events.event.kind = xml::PullEventKind::ElementStart;
	widen(events.event.value, name);
	size_t count = 0;
	while (attributes[2 * count])
		++count;
	if (events.event.attributes.size() < count)
		events.event.attributes.resize(count);
	for (size_t i = 0; i < count; ++i)
	{
		widen(events.event.attributes[i].first, attributes[2 * i]);
		widen(events.event.attributes[i].second, attributes[2 * i + 1]);
	}
	events.attributeCount = count;
	benchmark::DoNotOptimize(events.event.value.size());
}

void XMLCALL onEndEvent(void* data, const XML_Char* name)
{
	Events& events = *static_cast<Events*>(data);
	flushText(events);
	events.event.kind = xml::PullEventKind::ElementEnd;
	widen(events.event.value, name);
	events.attributeCount = 0;
	benchmark::DoNotOptimize(events.event.value.size());
}

void XMLCALL onTextEvent(void* data, const XML_Char* text, int length)
{
	static_cast<Events*>(data)->text.append(text, size_t(length));
}

// expat alone on one thread, making the strings the pull parser's consumer receives.
void BM_RawExpatEvents(benchmark::State& state)
{
	documentPath();
	const double cpuStart = processCpuSeconds();
	Events events;
	for (auto _ : state)
	{
		XML_Parser parser = XML_ParserCreate(nullptr);
		XML_SetUserData(parser, &events);
		XML_SetElementHandler(parser, &onStartEvent, &onEndEvent);
		XML_SetCharacterDataHandler(parser, &onTextEvent);
		if (!parseRaw(parser))
			state.SkipWithError("parse failed");
		XML_ParserFree(parser);
	}
	reportProcessCpu(state, cpuStart);
	state.SetBytesProcessed(state.iterations() * fileSize());
}

}

// Wall-clock time: the pull parser's work is spread over two threads.
BENCHMARK(BM_RawExpat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawExpatEvents)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PullParser)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PullParserOnWorker)->Unit(benchmark::kMillisecond)->UseRealTime();
