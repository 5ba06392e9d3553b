#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>
#include "Core/Guid.h"
#include "Core/Settings/PropertyString.h"
#include "Core/System/NativeString.h"
#include "Database/Compact/CompactDatabase.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "Database/Local/LocalBus.h"
#include "Database/Local/LocalDatabase.h"

// Committing and reopening 1,000 instances, each with an object and one 64-byte data stream,
// through the asset database: the folder provider (XML or binary files, with its event log)
// against the compact provider (one block file, also with flushAlways). Every commit of the
// folder provider and, with flushAlways, of the compact one reaches the disk: the scratch folder
// lies under /tmp, so run it where /tmp is a disk, not memory, to see what that costs.
namespace korvane::db::localbench
{
namespace
{

constexpr int32_t InstanceCount = 1000;

enum Provider : int64_t
{
	Compact = 0,
	FolderXml = 1,
	FolderBinary = 2,
	CompactFlushAlways = 3
};

class Scratch
{
public:
	Scratch()
	{
		char pattern[] = "/tmp/korvane-local-bench-XXXXXX";
		if (!::mkdtemp(pattern))
			std::abort();
		m_path = pattern;
	}

	~Scratch()
	{
		std::error_code error;
		std::filesystem::remove_all(m_path, error);
	}

	const std::string& path() const { return m_path; }

private:
	std::string m_path;
};

ConnectionString connection(Provider provider, const std::string& place)
{
	const std::wstring wide = core::nativeToWide(place);
	switch (provider)
	{
	case Compact:
		return ConnectionString(L"provider=korvane.db.CompactDatabase;fileName=" + wide + L"/content.compact");
	case CompactFlushAlways:
		return ConnectionString(L"provider=korvane.db.CompactDatabase;flushAlways=yes;fileName=" + wide + L"/content.compact");
	case FolderXml:
		return ConnectionString(L"provider=korvane.db.LocalDatabase;groupPath=" + wide + L"/content");
	default:
		return ConnectionString(L"provider=korvane.db.LocalDatabase;binary=yes;groupPath=" + wide + L"/content");
	}
}

void linkProviders()
{
	forceLinkType(CompactDatabase::getClassTypeInfo());
	forceLinkType(LocalDatabase::getClassTypeInfo());
}

//! Creates the database with every instance committed; false on any failure.
bool fill(Provider provider, const std::string& place)
{
	Ref<Database> database = new Database();
	if (!database->create(connection(provider, place)))
		return false;

	const std::vector<uint8_t> data(64, 0x5a);
	bool result = true;
	for (int32_t i = 0; i < InstanceCount && result; ++i)
	{
		Ref<Instance> instance = database->createInstance(L"Assets/Group" + std::to_wstring(i % 10) + L"/Asset" + std::to_wstring(i));
		Ref<PropertyString> asset = new PropertyString(L"asset number " + std::to_wstring(i));
		// One stream at a time: the compact provider writes each into its block file at once.
		result = instance && instance->setObject(asset);
		Ref<IStream> stream = result ? instance->writeData(L"Data") : nullptr;
		result = stream && stream->write(data.data(), int32_t(data.size())) == int32_t(data.size());
		if (stream)
			stream->close();
		result = result && instance->commit();
	}
	database->close();
	return result;
}

void BM_CommitInstances(benchmark::State& state)
{
	linkProviders();
	const Provider provider = Provider(state.range(0));
	for (auto _ : state)
	{
		state.PauseTiming();
		{
			Scratch scratch;
			state.ResumeTiming();
			const bool filled = fill(provider, scratch.path());
			state.PauseTiming();
			if (!filled)
			{
				state.SkipWithError("commit failed");
				break;
			}
		}
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * InstanceCount);
}

void BM_ReopenInstances(benchmark::State& state)
{
	linkProviders();
	const Provider provider = Provider(state.range(0));
	Scratch scratch;
	if (!fill(provider, scratch.path()))
	{
		state.SkipWithError("commit failed");
		return;
	}

	for (auto _ : state)
	{
		Ref<Database> database = new Database();
		if (!database->open(connection(provider, scratch.path())))
		{
			state.SkipWithError("open failed");
			break;
		}
		int32_t read = 0;
		for (int32_t i = 0; i < InstanceCount; ++i)
		{
			Ref<Instance> instance = database->getInstanceByPath(L"Assets/Group" + std::to_wstring(i % 10) + L"/Asset" + std::to_wstring(i));
			if (instance && instance->getObject())
				++read;
		}
		database->close();
		if (read != InstanceCount)
		{
			state.SkipWithError("instance missing");
			break;
		}
	}
	state.SetItemsProcessed(state.iterations() * InstanceCount);
}

/*! Events put and taken by one connection while the given number of other connections on the
 * folder ended without leaving (killed processes), from their end on: each event then goes to
 * every listed reader until the gone ones are dropped.
 */
void BM_EventsAfterGoneReaders(benchmark::State& state)
{
	Scratch scratch;
	const std::wstring eventFile = core::nativeToWide(scratch.path()) + L"/content/Events.shm";
	Ref<LocalBus> bus = new LocalBus(eventFile);
	for (int64_t i = 0; i < state.range(0); ++i)
	{
		const pid_t child = ::fork();
		if (child == 0)
		{
			new LocalBus(eventFile);
			::_exit(0);
		}
		int status = 0;
		if (child < 0 || ::waitpid(child, &status, 0) != child)
		{
			state.SkipWithError("fork failed");
			return;
		}
	}

	Guid guid;
	guid.create();
	for (auto _ : state)
	{
		ProviderEvent event;
		Guid eventId;
		bool remote;
		if (!bus->putEvent(PeCommited, guid) || !bus->getEvent(event, eventId, remote))
		{
			state.SkipWithError("event lost");
			break;
		}
	}
	bus->detach();
	state.SetItemsProcessed(state.iterations());
}

/*! Events put by one connection while another has the given number of events waiting: each put
 * costs the same however long the log is, since it is appended, not written anew.
 */
void BM_PutEventsWhileAReaderWaits(benchmark::State& state)
{
	Scratch scratch;
	const std::wstring eventFile = core::nativeToWide(scratch.path()) + L"/content/Events.shm";
	Ref<LocalBus> putter = new LocalBus(eventFile);
	Ref<LocalBus> waiting = new LocalBus(eventFile);
	Guid guid;
	guid.create();
	const auto fill = [&] {
		ProviderEvent event;
		Guid eventId;
		bool remote;
		while (putter->getEvent(event, eventId, remote))
			;
		for (int64_t i = 0; i < state.range(0); ++i)
			putter->putEvent(PeCommited, guid);
		// The putter's own copies are taken; the waiting reader's stay.
		while (putter->getEvent(event, eventId, remote))
			;
	};
	fill();
	int64_t put = 0;
	for (auto _ : state)
	{
		if (!putter->putEvent(PeCommited, guid))
		{
			state.SkipWithError("event lost");
			break;
		}
		// Refilled out of the timing before the waiting reader would be dropped.
		if (++put % 32 == 0)
		{
			state.PauseTiming();
			ProviderEvent event;
			Guid eventId;
			bool remote;
			while (waiting->getEvent(event, eventId, remote))
				;
			fill();
			state.ResumeTiming();
		}
	}
	waiting->detach();
	putter->detach();
	state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_CommitInstances)->ArgName("provider")->Arg(Compact)->Arg(CompactFlushAlways)->Arg(FolderXml)->Arg(FolderBinary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReopenInstances)->ArgName("provider")->Arg(Compact)->Arg(FolderXml)->Arg(FolderBinary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EventsAfterGoneReaders)->ArgName("gone")->Arg(0)->Arg(166)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_PutEventsWhileAReaderWaits)->ArgName("waiting")->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond)->Iterations(640);

}
}
