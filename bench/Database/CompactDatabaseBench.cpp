#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>
#include "Core/Guid.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/Settings/PropertyString.h"
#include "Core/System/NativeString.h"
#include "Database/Compact/CompactDatabase.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"

namespace korvane::db::bench
{
namespace
{

/*! The header has room for 5,461 blocks, so not every one of many instances can own a block:
 * every other instance has an object, and the first StreamCount of those also a "Data" stream.
 */
constexpr int32_t StreamCount = 400;

struct BenchDatabase
{
	std::string fileName;
	Guid target;
	int64_t fileSize = 0;
};

//! A folder for the benchmark's files, removed with them at exit.
class Folder
{
public:
	Folder()
	{
		char pattern[] = "/tmp/korvane-db-bench-XXXXXX";
		if (!::mkdtemp(pattern))
			std::abort();
		m_path = pattern;
	}

	~Folder()
	{
		std::error_code error;
		std::filesystem::remove_all(m_path, error);
	}

	const std::string& path() const { return m_path; }

private:
	std::string m_path;
};

const std::string& folder()
{
	static const Folder s_folder;
	return s_folder.path();
}

ConnectionString connection(const std::string& fileName)
{
	return ConnectionString(L"provider=korvane.db.CompactDatabase;readOnly=1;fileName=" + core::nativeToWide(fileName));
}

//! Built once per shape, through the provider (the front end would flush every object to disk).
const BenchDatabase& database(int32_t instanceCount, int32_t streamSize)
{
	static std::map<std::pair<int32_t, int32_t>, BenchDatabase> s_databases;
	auto it = s_databases.find({ instanceCount, streamSize });
	if (it != s_databases.end())
		return it->second;

	BenchDatabase made;
	made.fileName = folder() + "/i" + std::to_string(instanceCount) + "-s" + std::to_string(streamSize) + ".compact";

	Ref<CompactDatabase> provider = new CompactDatabase();
	ConnectionString connectionString(L"fileName=" + core::nativeToWide(made.fileName));
	if (!provider->create(connectionString))
		std::abort();

	const std::string stream(size_t(streamSize), 'd');
	RefArray<IProviderGroup> groups;
	for (int32_t g = 0; g < 100; ++g)
		groups.push_back(provider->getRootGroup()->createGroup(L"group" + std::to_wstring(g)));

	int32_t streams = 0;
	for (int32_t i = 0; i < instanceCount; ++i)
	{
		Guid guid;
		guid.create();
		Ref<IProviderInstance> instance = groups[uint32_t(i % 100)]->createInstance(L"instance" + std::to_wstring(i), guid);
		if (!instance)
			std::abort();
		if (i % 2 != 0)
			continue;

		Ref<PropertyString> asset = new PropertyString(L"asset number " + std::to_wstring(i));
		const TypeInfo* serializerType = nullptr;
		Ref<IStream> objectStream = instance->writeObject(L"korvane.PropertyString", serializerType);
		if (!objectStream || !BinarySerializer(objectStream).writeObject(asset))
			std::abort();
		objectStream->close();

		if (streams < StreamCount)
		{
			Ref<IStream> dataStream = instance->writeData(L"Data");
			if (!dataStream || dataStream->write(stream.data(), streamSize) != streamSize)
				std::abort();
			dataStream->close();
			++streams;
			// The instance looked up is one in the middle of the file.
			if (streams == StreamCount / 2)
				made.target = guid;
		}
	}
	provider->close();

	made.fileSize = int64_t(std::filesystem::file_size(made.fileName));
	return s_databases.emplace(std::make_pair(instanceCount, streamSize), made).first->second;
}

//! Bytes this process has read through read calls so far.
int64_t bytesRead()
{
	std::ifstream io("/proc/self/io");
	std::string key;
	int64_t value = 0;
	while (io >> key >> value)
	{
		if (key == "rchar:")
			return value;
	}
	return 0;
}

// Provider alone: reading the header and the index, and building the provider's tree.
void BM_CompactOpenProvider(benchmark::State& state)
{
	forceLinkType(CompactDatabase::getClassTypeInfo());
	const BenchDatabase& made = database(int32_t(state.range(0)), int32_t(state.range(1)));
	const ConnectionString connectionString = connection(made.fileName);
	for (auto _ : state)
	{
		Ref<CompactDatabase> provider = new CompactDatabase();
		if (!provider->open(connectionString))
			state.SkipWithError("open failed");
		provider->close();
	}
	state.counters["file_bytes"] = double(made.fileSize);
}
BENCHMARK(BM_CompactOpenProvider)
	->ArgNames({ "instances", "stream" })
	->Args({ 1000, 256 })->Args({ 10000, 256 })->Args({ 10000, 16384 })
	->Unit(benchmark::kMillisecond);

// The asset database over the provider: open, find one instance by GUID, read its object and
// stream, close. Reads the header, the index and the two blocks only.
void BM_CompactOpenFindRead(benchmark::State& state)
{
	forceLinkType(CompactDatabase::getClassTypeInfo());
	const BenchDatabase& made = database(int32_t(state.range(0)), int32_t(state.range(1)));
	const ConnectionString connectionString = connection(made.fileName);
	int64_t read = 0;
	for (auto _ : state)
	{
		const int64_t before = bytesRead();
		Ref<Database> database = new Database();
		if (!database->open(connectionString))
		{
			state.SkipWithError("open failed");
			break;
		}
		Ref<Instance> instance = database->getInstance(made.target);
		Ref<ISerializable> object = instance ? instance->getObject() : nullptr;
		Ref<IStream> stream = instance ? instance->readData(L"Data") : nullptr;
		if (!object || !stream)
		{
			state.SkipWithError("instance not found");
			break;
		}
		char buffer[4096];
		int64_t streamBytes = 0;
		int32_t got;
		while ((got = stream->read(buffer, sizeof(buffer))) > 0)
			streamBytes += got;
		stream->close();
		database->close();
		benchmark::DoNotOptimize(streamBytes);
		read += bytesRead() - before;
	}
	state.counters["file_bytes"] = double(made.fileSize);
	state.counters["read_bytes"] = benchmark::Counter(double(read), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CompactOpenFindRead)
	->ArgNames({ "instances", "stream" })
	->Args({ 1000, 256 })->Args({ 10000, 256 })->Args({ 10000, 16384 })
	->Unit(benchmark::kMillisecond);

// Lookups in an open database: the instance cache is built once, then each find is a map search.
void BM_CompactFindRead(benchmark::State& state)
{
	forceLinkType(CompactDatabase::getClassTypeInfo());
	const BenchDatabase& made = database(int32_t(state.range(0)), 256);
	Ref<Database> database = new Database();
	if (!database->open(connection(made.fileName)))
	{
		state.SkipWithError("open failed");
		return;
	}
	for (auto _ : state)
	{
		Ref<Instance> instance = database->getInstance(made.target);
		Ref<ISerializable> object = instance ? instance->getObject() : nullptr;
		if (!object)
		{
			state.SkipWithError("instance not found");
			break;
		}
		benchmark::DoNotOptimize(object.ptr());
	}
	database->close();
}
BENCHMARK(BM_CompactFindRead)->ArgName("instances")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}
}
