/*
 * Serializes one object graph into a byte vector on first use, then times three ways of turning
 * those bytes back into objects. Each reader starts at the first byte of that shared vector.
 * HandReader does the parsing for both hand-written variants and gets its bytes through a Source,
 * whose read succeeds only when the full count is delivered. Before timing, a digest of each
 * reader's graph must equal the one from the serializer.
 */
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Math/Vector4.h"
#include "Core/RefArray.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/Serialization/ISerializable.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Core/Serialization/RefArrayMember.h"

// Reading a graph of 100,000 small objects through the binary serializer, beside readers
// written by hand for exactly these bytes: one over the same stream, one straight from memory.

using namespace korvane;

namespace
{

const uint32_t ItemCount = 100000;

class BenchItem : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& s) override
	{
		// This order is the byte order, so HandReader::readItem must change along with it.
		return
			s >> Member<int32_t>(L"id", id) &&
			s >> Member<float>(L"weight", weight) &&
			s >> Member<Vector4>(L"position", position) &&
			s >> Member<bool>(L"active", active) &&
			s >> ObjectRefMember<BenchItem>(L"link", link);
	}

	int32_t id = 0;
	float weight = 0.0f;
	Vector4 position;
	bool active = false;
	Ref<BenchItem> link;
};

class BenchGraph : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& s) override { return s >> RefArrayMember<BenchItem>(L"items", items); }

	RefArray<BenchItem> items;
};

// HandReader compares these names as literal strings, so renaming a type here makes its reads
// fail.
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"bench.BenchItem", 0, BenchItem, ISerializable)
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"bench.BenchGraph", 0, BenchGraph, ISerializable)

// Every item after the first links to one written before it, so links are repeats.
const std::vector<uint8_t>& graphBytes()
{
	// Built on the first call, which readGraph makes in its check before the timed loop.
	static const std::vector<uint8_t> s_bytes = []
	{
		Ref<BenchGraph> graph = new BenchGraph();
		graph->items.reserve(ItemCount);
		for (uint32_t i = 0; i < ItemCount; ++i)
		{
			Ref<BenchItem> item = new BenchItem();
			item->id = int32_t(i);
			item->weight = float(i) * 0.5f;
			item->position = Vector4(float(i), 1.0f, -float(i), 1.0f);
			item->active = (i % 3) == 0;
			// i / 2 is below i for every i above 0, so the target is already in the array: item 7
			// links to item 3.
			if (i > 0)
				item->link = graph->items[i / 2].ptr();
			graph->items.push_back(item);
		}
		std::vector<uint8_t> bytes;
		Ref<IStream> stream = new DynamicMemoryStream(&bytes, false, true);
		BinarySerializer serializer(stream);
		serializer.writeObject(graph);
		return bytes;
	}();
	return s_bytes;
}

// A sum over everything read, to compare the readers and keep the work from being dropped.
double digest(const BenchGraph* graph)
{
	if (!graph)
		return -1.0;
	double sum = graph->items.size();
	for (BenchItem* item : graph->items)
	{
		// Equal graphs go through the same additions in the same order, so readGraph can compare
		// sums exactly. Item 4 adds 4 + 2 + (4 + 1 - 4 + 1) here, then 0 for active and 2 for its
		// link.
		sum += item->id + item->weight + item->position.x + item->position.y + item->position.z + item->position.w;
		sum += item->active ? 1.0 : 0.0;
		sum += item->link ? item->link->id : -1.0;
	}
	return sum;
}

// Knows the layout: flag, number, type (name or index), version, then the members in order.
template <typename Source>
class HandReader
{
public:
	explicit HandReader(Source& source) : m_source(source) {}

	Ref<BenchGraph> readGraph()
	{
		uint8_t flag;
		uint64_t number;
		uint32_t type;
		int32_t version;
		// Each read consumes bytes, so the order of these conditions is itself the layout.
		if (!read(flag) || !read(number) || flag != 0 || number != 1 || !read(type) || !isType(type, "bench.BenchGraph") || !read(version))
			return nullptr;

		Ref<BenchGraph> graph = new BenchGraph();
		// Object numbers start at 1 because 0 means null; the empty slot lets a number index the
		// array directly. The graph is 1 and item i is i + 2.
		m_objects.push_back(nullptr);
		m_objects.push_back(graph);

		uint32_t count;
		if (!read(count))
			return nullptr;
		graph->items.reserve(count);
		for (uint32_t i = 0; i < count; ++i)
		{
			Ref<BenchItem> item;
			if (!readItem(item))
				return nullptr;
			graph->items.push_back(item);
		}
		return graph;
	}

private:
	Source& m_source;
	// Plain pointers that own nothing: the graph and the items are kept alive by Refs while
	// reading goes on.
	std::vector<Object*> m_objects;
	std::vector<std::string> m_typeNames;

	template <typename T>
	bool read(T& value) { return m_source.read(&value, int32_t(sizeof(T))); }

	// A set top bit marks an index into the names seen so far; otherwise the value is the length
	// of a name that follows. The graph's name comes first, so 0x80000001 stands for the item
	// type.
	bool isType(uint32_t type, const char* name)
	{
		if (type & 0x80000000u)
		{
			const uint32_t index = type & 0x7FFFFFFFu;
			return index < m_typeNames.size() && m_typeNames[index] == name;
		}
		std::string typeName(type, '\0');
		if (!m_source.read(typeName.data(), int32_t(type)))
			return false;
		m_typeNames.push_back(typeName);
		return typeName == name;
	}

	bool readItem(Ref<BenchItem>& outItem)
	{
		uint8_t flag;
		uint64_t number;
		if (!read(flag) || !read(number))
			return false;
		if (number == 0)
		{
			outItem = nullptr;
			return true;
		}
		if (flag != 0)
		{
			if (number >= m_objects.size())
				return false;
			// Item 7's link to item 3 arrives as number 5.
			outItem = static_cast<BenchItem*>(m_objects[number]);
			return true;
		}

		uint32_t type;
		int32_t version;
		if (!read(type) || !isType(type, "bench.BenchItem") || !read(version) || number != m_objects.size())
			return false;
		Ref<BenchItem> item = new BenchItem();
		// Registered before the members are read, because a new object nested in the link takes
		// the next number.
		m_objects.push_back(item);
		float position[4];
		if (!read(item->id) || !read(item->weight) || !m_source.read(position, 16) || !read(item->active) || !readItem(item->link))
			return false;
		item->position = Vector4(position[0], position[1], position[2], position[3]);
		outItem = item;
		return true;
	}
};

class StreamSource
{
public:
	explicit StreamSource(IStream* stream) : m_stream(stream) {}

	bool read(void* block, int32_t count) { return m_stream->read(block, count) == count; }

private:
	IStream* m_stream;
};

class MemorySource
{
public:
	MemorySource(const uint8_t* data, size_t size) : m_at(data), m_end(data + size) {}

	bool read(void* block, int32_t count)
	{
		// Compares the bytes left, so a short source fails without moving m_at.
		if (m_end - m_at < count)
			return false;
		std::memcpy(block, m_at, size_t(count));
		m_at += count;
		return true;
	}

private:
	const uint8_t* m_at;
	const uint8_t* m_end;
};

Ref<IStream> openGraph()
{
	const std::vector<uint8_t>& bytes = graphBytes();
	return new MemoryStream(const_cast<uint8_t*>(bytes.data()), int32_t(bytes.size()), true, false);
}

Ref<BenchGraph> readWithSerializer()
{
	Ref<IStream> stream = openGraph();
	BinarySerializer serializer(stream);
	return checkedCast<BenchGraph>(serializer.readObject());
}

Ref<BenchGraph> readByHandFromStream()
{
	Ref<IStream> stream = openGraph();
	// The source keeps a plain pointer; the local Ref holds the stream until reading ends.
	StreamSource source(stream);
	return HandReader<StreamSource>(source).readGraph();
}

Ref<BenchGraph> readByHandFromMemory()
{
	const std::vector<uint8_t>& bytes = graphBytes();
	MemorySource source(bytes.data(), bytes.size());
	return HandReader<MemorySource>(source).readGraph();
}

template <Ref<BenchGraph> (*Read)()>
void readGraph(benchmark::State& state)
{
	// Every reader must read the same graph as the serializer.
	const double expected = digest(readWithSerializer());
	// Two failed reads would both give -1 and compare equal, hence the second test.
	if (digest(Read()) != expected || expected < 0.0)
	{
		state.SkipWithError("reader gives another graph");
		return;
	}

	for (auto _ : state)
	{
		Ref<BenchGraph> graph = Read();
		benchmark::DoNotOptimize(graph.ptr());
		state.PauseTiming();
		// Frees the whole graph while the clock is stopped; otherwise its destruction at the end
		// of the scope would be timed.
		graph = nullptr;
		state.ResumeTiming();
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * ItemCount);
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(graphBytes().size()));
}

}

BENCHMARK(readGraph<readWithSerializer>)->Name("ReadGraph/BinarySerializer")->Unit(benchmark::kMillisecond);
BENCHMARK(readGraph<readByHandFromStream>)->Name("ReadGraph/HandWrittenFromStream")->Unit(benchmark::kMillisecond);
BENCHMARK(readGraph<readByHandFromMemory>)->Name("ReadGraph/HandWrittenFromMemory")->Unit(benchmark::kMillisecond);
