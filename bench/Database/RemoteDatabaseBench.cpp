/*
 * Times two kinds of read, loading many small stored objects and draining one large stream, each
 * through two views of the same content. A function-local singleton fills a compact database in a
 * scratch folder, starts a test server on that same provider and connects a second database to the
 * server. Each benchmark picks its view by its argument before its timed loop starts, so set-up
 * stays out of the figures. Failures during set-up abort the process, while the benchmarks report
 * theirs through the benchmark state.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>
#include "Core/Serialization/ISerializable.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Core/System/NativeString.h"
#include "Database/Compact/CompactDatabase.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "Database/Remote/RemoteDatabase.h"
#include "RemoteTestServer.h"

// Reading the objects of 1,000 instances and one 1 MB data stream through the asset database,
// over the remote provider and loopback TCP against the served compact database read directly.
namespace korvane::db::remotebench
{

class Item : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override
	{
		return (serializer >> Member<int32_t>(L"number", number)) && (serializer >> Member<std::wstring>(L"text", text));
	}

	int32_t number = 0;
	std::wstring text;
};

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"bench.db.remote.Item", 0, Item, ISerializable)

namespace
{

[[noreturn]] void fail(const char* step)
{
	std::fprintf(stderr, "Remote database benchmark set-up failed; %s\n", step);
	std::abort();
}

constexpr int32_t InstanceCount = 1000;
constexpr int32_t StreamSize = 1024 * 1024;

//! One served compact database for every benchmark of the program.
class Served
{
public:
	Served()
	{
		// mkdtemp writes the chosen suffix over the X characters in place, so this has to be a
		// writable array and not a pointer to a literal.
		char pattern[] = "/tmp/korvane-remote-bench-XXXXXX";
		if (!::mkdtemp(pattern))
			fail("no scratch folder");
		m_path = pattern;
		m_provider = new CompactDatabase();
		if (!m_provider->create(ConnectionString(L"fileName=" + core::nativeToWide(m_path + "/content.compact"))))
			fail("unable to create the compact database");
		m_direct = new Database();
		if (!m_direct->openProvider(m_provider))
			fail("unable to mirror the compact database");
		for (int32_t i = 0; i < InstanceCount; ++i)
		{
			Ref<Instance> instance = m_direct->createInstance(L"Items/Item" + std::to_wstring(i));
			Ref<Item> item = new Item();
			item->number = i;
			item->text = L"item number " + std::to_wstring(i);
			if (!instance || !instance->setObject(item) || !instance->commit())
				fail("unable to store an item");
		}
		Ref<Instance> big = m_direct->createInstance(L"Big");
		std::vector<uint8_t> bytes(StreamSize);
		// The product is cut to its low byte, so the pattern repeats after 256 bytes: index 20
		// gives 260, stored as 4.
		for (size_t i = 0; i < bytes.size(); ++i)
			bytes[i] = uint8_t(i * 13);
		Ref<IStream> stream = big ? big->writeData(L"Payload") : nullptr;
		if (!stream || stream->write(bytes.data(), StreamSize) != StreamSize)
			fail("unable to write the stream");
		stream->close();
		big->commit();

		m_server = std::make_unique<remotetest::RemoteTestServer>(m_provider, L"Content");
		// Opened by type name, which alone would not link the provider.
		forceLinkType(RemoteDatabase::getClassTypeInfo());
		m_remote = new Database();
		// The database name here has to match the name under which the server above was given the
		// provider.
		if (!m_remote->open(ConnectionString(L"provider=korvane.db.RemoteDatabase;host=" + m_server->host() + L";database=Content")))
			fail("unable to open the remote database");
	}

	Database* database(bool remote) const { return remote ? m_remote : m_direct; }

	static Served& get()
	{
		// Built on the first call and shared by both benchmarks and both arguments, so the content
		// is written once per process.
		static Served served;
		return served;
	}

private:
	// Members are destroyed in reverse order: the remote database lets go before the server does,
	// and the server before the direct database and the provider.
	std::string m_path;
	Ref<CompactDatabase> m_provider;
	Ref<Database> m_direct;
	std::unique_ptr<remotetest::RemoteTestServer> m_server;
	Ref<Database> m_remote;
};

void readObjects(benchmark::State& state)
{
	Database* database = Served::get().database(state.range(0) != 0);
	Ref<Group> items = database->getGroup(L"Items");
	std::vector<Ref<Instance>> instances;
	// The instances are gathered before timing starts, so the loop below measures loading their
	// objects and not walking the group.
	for (auto it = items->childInstancesBegin(); it != items->childInstancesEnd(); ++it)
		instances.push_back(*it);
	if (instances.size() != size_t(InstanceCount))
		state.SkipWithError("missing instances");
	for (auto _ : state)
	{
		int64_t sum = 0;
		for (Instance* instance : instances)
		{
			Ref<Item> item = checkedCast<Item>(instance->getObject());
			// With all objects present the sum is 999 * 1000 / 2 = 499,500; one that fails to load
			// is enough to turn it negative.
			sum += item ? item->number : -1000000;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * InstanceCount);
}

void readStream(benchmark::State& state)
{
	Database* database = Served::get().database(state.range(0) != 0);
	Ref<Instance> big = database->getInstanceByPath(L"Big");
	std::vector<uint8_t> buffer(StreamSize);
	for (auto _ : state)
	{
		Ref<IStream> stream = big ? big->readData(L"Payload") : nullptr;
		int32_t total = 0;
		int32_t got;
		// A read may return less than was asked for. Each one lands behind the bytes already
		// received and asks only for the remainder, which keeps it inside the buffer.
		while (stream && (got = stream->read(buffer.data() + total, StreamSize - total)) > 0)
			total += got;
		// A stream that could not be opened leaves the total at 0 and is reported here too.
		if (total != StreamSize)
			state.SkipWithError("short stream");
		if (stream)
			stream->close();
	}
	state.SetBytesProcessed(state.iterations() * StreamSize);
}

}

// Argument 0 reads the served database directly, 1 over the remote provider.
BENCHMARK(readObjects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(readStream)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}
