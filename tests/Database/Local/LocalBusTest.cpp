#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <sched.h>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/FileSystemTestSupport.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Misc/String.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/System/SharedMemoryNames.h"
#include "Core/System/SharedMemoryWin32.h"
#include "Core/System/NativeString.h"
#include "Database/Database.h"
#include "Database/Local/EventLog.h"
#include "Database/Local/LocalBus.h"
#include "Database/Local/LocalDatabase.h"
#include "Database/Local/LocalTestSupport.h"

namespace korvane::db::localtest
{
namespace
{

constexpr int32_t Deadline = 20000;

struct Received
{
	ProviderEvent event;
	Guid eventId;
	bool remote;

	bool operator==(const Received&) const = default;
};

std::vector<Received> drain(IProviderBus* bus)
{
	std::vector<Received> events;
	Received event{};
	while (bus->getEvent(event.event, event.eventId, event.remote))
		events.push_back(event);
	return events;
}

std::vector<Received> drain(Database* database)
{
	std::vector<Received> events;
	Received event{};
	while (database->getEvent(event.event, event.eventId, event.remote))
		events.push_back(event);
	return events;
}

Guid newGuid()
{
	Guid guid;
	guid.create();
	return guid;
}

class LocalBusTest : public ::testing::Test
{
protected:
	korvane::test::TempFolder m_folder;

	void SetUp() override
	{
		ASSERT_TRUE(m_folder.valid());
		forceLinkType(LocalDatabase::getClassTypeInfo());
		FaultFileStore::plan() = FaultFileStore::Plan();
	}

	std::wstring eventFile() const { return m_folder.wide("db") + L"/Events.shm"; }

	/*! Binary files: the XML reader parses on the job manager's worker threads, which a forked
	 * child does not inherit, so a child must not meet XML once the parent has started them.
	 */
	ConnectionString connection(const std::wstring& extra = L"") const
	{
		return ConnectionString(L"provider=korvane.db.LocalDatabase;binary=yes;groupPath=" + m_folder.wide("db") + extra);
	}

	Ref<Database> open(const std::wstring& extra = L"")
	{
		Ref<Database> database = new Database();
		if (!database->create(connection(extra)))
			return nullptr;
		return database;
	}

	//! Creates and commits an instance; its GUID.
	static Guid commitNew(Database* database, const std::wstring& path)
	{
		Ref<Instance> instance = database->createInstance(path);
		if (!instance || !instance->setObject(makeThing(1, L"x")) || !instance->commit())
			return Guid();
		return instance->getGuid();
	}
};

TEST_F(LocalBusTest, EveryConnectionReceivesEachEventOnceFlaggedByWhoPutIt)
{
	LocalBus a(eventFile());
	LocalBus b(eventFile());
	const Guid first = newGuid();
	const Guid second = newGuid();
	const Guid third = newGuid();

	ASSERT_TRUE(a.putEvent(PeCommited, first));
	EXPECT_EQ(drain(&a), (std::vector<Received>{ { PeCommited, first, false } }));

	ASSERT_TRUE(b.putEvent(PeRenamed, second));
	ASSERT_TRUE(a.putEvent(PeRemoved, third));
	EXPECT_EQ(drain(&b), (std::vector<Received>{ { PeCommited, first, true }, { PeRenamed, second, false }, { PeRemoved, third, true } }));
	EXPECT_EQ(drain(&a), (std::vector<Received>{ { PeRenamed, second, true }, { PeRemoved, third, false } }));

	// A kind without a stored name is refused rather than spoiling the log.
	EXPECT_FALSE(a.putEvent(ProviderEvent(1), first));

	// Paths that differ in letter case share one log; a detached bus gets nothing more.
	LocalBus c(toUpper(eventFile()));
	b.detach();
	ASSERT_TRUE(c.putEvent(PeReverted, first));
	EXPECT_EQ(drain(&a), (std::vector<Received>{ { PeReverted, first, true } }));
	EXPECT_EQ(drain(&c), (std::vector<Received>{ { PeReverted, first, false } }));
}

TEST_F(LocalBusTest, PuttingAnEventAppendsItBehindTheLogAndTheNextReadHandsItOut)
{
	// The block's data as another process sees it.
	const auto blockData = [&] {
		const std::string name = "/korvane-" + detail::hexOf(detail::hashName(core::toLower(eventFile())));
		const int handle = ::shm_open(name.c_str(), O_RDONLY, 0600);
		EXPECT_GE(handle, 0);
		const size_t size = LocalBus::SharedMemorySize + SharedMemoryWin32::HeaderSize;
		void* view = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, handle, 0);
		::close(handle);
		EXPECT_NE(view, MAP_FAILED);
		int32_t dataSize = 0;
		std::memcpy(&dataSize, static_cast<uint8_t*>(view) + 8, 4);
		const std::string data(static_cast<const char*>(view) + 12, size_t(dataSize));
		::munmap(view, size);
		return data;
	};

	LocalBus a(eventFile());
	LocalBus b(eventFile());
	const std::string before = blockData();
	const Guid guids[] = { newGuid(), newGuid(), newGuid() };
	for (const Guid& guid : guids)
		ASSERT_TRUE(a.putEvent(PeCommited, guid));
	const std::string after = blockData();
	ASSERT_EQ(after.size(), before.size() + 3 * LocalBus::PutRecordSize);
	EXPECT_EQ(after.substr(0, before.size()), before);

	// A reader registered after the puts gets none of them; the others get all, in order.
	LocalBus c(eventFile());
	const Guid late = newGuid();
	ASSERT_TRUE(b.putEvent(PeRemoved, late));
	EXPECT_EQ(drain(&b), (std::vector<Received>{ { PeCommited, guids[0], true }, { PeCommited, guids[1], true }, { PeCommited, guids[2], true }, { PeRemoved, late, false } }));
	EXPECT_EQ(drain(&c), (std::vector<Received>{ { PeRemoved, late, true } }));
	EXPECT_EQ(drain(&a), (std::vector<Received>{ { PeCommited, guids[0], false }, { PeCommited, guids[1], false }, { PeCommited, guids[2], false }, { PeRemoved, late, true } }));

	// Taken, the events leave the block: it holds the log alone, three readers with nothing pending.
	std::string data = blockData();
	Ref<IStream> stream = new MemoryStream(data.data(), int32_t(data.size()), true, false);
	Ref<EventLog> eventLog = checkedCast<EventLog>(BinarySerializer(stream).readObject());
	ASSERT_TRUE(eventLog);
	EXPECT_EQ(stream->available(), 0);
	ASSERT_EQ(eventLog->getPending().size(), 3u);
	for (const auto& [reader, entries] : eventLog->getPending())
		EXPECT_TRUE(entries.empty());
}

TEST_F(LocalBusTest, AReaderThatStopsTakingEventsIsDroppedInsteadOfFillingTheLog)
{
	LocalBus active(eventFile());
	LocalBus stopped(eventFile());
	const Guid guid = newGuid();

	korvane::test::LogCapture warnings(log::warning);
	for (uint32_t i = 0; i <= LocalBus::MaxPendingPerReader; ++i)
	{
		ASSERT_TRUE(active.putEvent(PeCommited, guid));
		ASSERT_EQ(drain(&active).size(), 1u);
	}
	EXPECT_EQ(warnings.lines(), (std::vector<std::wstring>{ L"Event log dropped reader " + stopped.getBusGuid().format() + L"; it stopped taking events" }));

	// Back again, it registers anew and receives what comes from then on.
	EXPECT_TRUE(drain(&stopped).empty());
	ASSERT_TRUE(active.putEvent(PeRemoved, guid));
	EXPECT_EQ(drain(&stopped), (std::vector<Received>{ { PeRemoved, guid, true } }));
}

TEST_F(LocalBusTest, ABlockWithGarbageAndAnImpossibleSizeReadsAsNoLog)
{
	LocalBus bus(eventFile());
	ASSERT_TRUE(bus.putEvent(PeCommited, newGuid()));

	// Scribbled over from outside, size word included.
	const std::string name = "/korvane-" + detail::hexOf(detail::hashName(core::toLower(eventFile())));
	const int handle = ::shm_open(name.c_str(), O_RDWR, 0600);
	ASSERT_GE(handle, 0);
	const size_t size = LocalBus::SharedMemorySize + SharedMemoryWin32::HeaderSize;
	void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, handle, 0);
	::close(handle);
	ASSERT_NE(view, MAP_FAILED);
	std::memset(static_cast<uint8_t*>(view) + 12, 0xa7, size - 12);
	const int32_t huge = 0x7fffffff;
	std::memcpy(static_cast<uint8_t*>(view) + 8, &huge, 4);
	::munmap(view, size);

	Received event{};
	EXPECT_FALSE(bus.getEvent(event.event, event.eventId, event.remote));
	// A put starts a new log; the bus registers again with its next look.
	EXPECT_TRUE(bus.putEvent(PeCommited, newGuid()));
	EXPECT_TRUE(drain(&bus).empty());
	const Guid guid = newGuid();
	EXPECT_TRUE(bus.putEvent(PeRenamed, guid));
	EXPECT_EQ(drain(&bus), (std::vector<Received>{ { PeRenamed, guid, false } }));
}

TEST_F(LocalBusTest, CommitsInAnotherProcessArriveAsRemoteEvents)
{
	Ref<Database> database = open();
	ASSERT_TRUE(database);

	Child child = startChild([&](int toParent, int fromParent) {
		Ref<Database> other = open();
		if (!other)
			return 2;
		const Guid guid = commitNew(other, L"Remote/Tree");
		if (!guid.isValid())
			return 3;
		writeLine(toParent, core::wideToNative(guid.format()));
		other->close();
		return 0;
	});
	ASSERT_GT(child.pid, 0);
	std::string line;
	ASSERT_TRUE(readLine(child.fromChild, line, Deadline));
	ASSERT_EQ(child.finish(Deadline), 0);

	const Guid guid(core::nativeToWide(line));
	ASSERT_TRUE(guid.isValid());
	EXPECT_EQ(drain(database), (std::vector<Received>{ { PeCommited, guid, true } }));

	Ref<Database> fresh = open();
	ASSERT_TRUE(fresh);
	EXPECT_TRUE(fresh->getInstance(guid));
	fresh->close();
	database->close();
}

TEST_F(LocalBusTest, CommitsOfTwoProcessesWaitForEachOtherAndAKilledHolderFreesTheLock)
{
	// The child stops inside its commit, holding the folder's commit lock.
	Child holder = startChild([&](int toParent, int fromParent) {
		FaultFileStore::plan().stopHook = L"edit";
		FaultFileStore::plan().stopPipe = toParent;
		Ref<Database> other = open(L";fileStore=test.db.FaultFileStore");
		if (!other)
			return 2;
		commitNew(other, L"Stuck");
		return 3;
	});
	ASSERT_GT(holder.pid, 0);
	std::string line;
	ASSERT_TRUE(readLine(holder.fromChild, line, Deadline));
	ASSERT_EQ(line, "stopped");

	// Should the lock outlive its holder, this commit would hang: it runs where it can be stopped.
	Child committer = startChild([&](int toParent, int fromParent) {
		Ref<Database> database = open();
		if (!database)
			return 2;
		Ref<Instance> instance = database->createInstance(L"Free");
		if (!instance || !instance->setObject(makeThing(1, L"x")))
			return 3;
		writeLine(toParent, "committing");
		const bool committed = instance->commit();
		writeLine(toParent, "done");
		database->close();
		return committed ? 0 : 4;
	});
	ASSERT_TRUE(readLine(committer.fromChild, line, Deadline));
	ASSERT_EQ(line, "committing");
	// While the holder lives the commit waits.
	EXPECT_FALSE(readLine(committer.fromChild, line, 500));

	holder.kill();
	EXPECT_EQ(committer.finish(Deadline), 0);
	EXPECT_TRUE(std::filesystem::exists(m_folder.native("db/Free.xdm")));
}

TEST_F(LocalBusTest, AProcessKilledHoldingTheLogBlockDoesNotBlockTheOthers)
{
	// A connection of this process keeps the block alive, so the killed writer's flag stays in it.
	Ref<Database> keeper = open();
	ASSERT_TRUE(keeper);

	Child writer = startChild([&](int toParent, int fromParent) {
		Ref<SharedMemoryWin32> block = new SharedMemoryWin32();
		if (!block->create(core::toLower(eventFile()), LocalBus::SharedMemorySize))
			return 2;
		Ref<IStream> stream = block->write();
		writeLine(toParent, "writing");
		for (;;)
			::pause();
	});
	ASSERT_GT(writer.pid, 0);
	std::string line;
	ASSERT_TRUE(readLine(writer.fromChild, line, Deadline));
	writer.kill();

	Child user = startChild([&](int toParent, int fromParent) {
		Ref<Database> database = open();
		if (!database)
			return 2;
		const Guid guid = commitNew(database, L"After");
		std::vector<Received> events = drain(database);
		database->close();
		return events == std::vector<Received>{ { PeCommited, guid, false } } ? 0 : 3;
	});
	EXPECT_EQ(user.finish(Deadline), 0);

	// The writer died before its write ended, so the log it began is empty and the keeper's
	// registration went with it; its next look registers it again.
	EXPECT_TRUE(drain(keeper).empty());
	const Guid guid = commitNew(keeper, L"Later");
	EXPECT_EQ(drain(keeper), (std::vector<Received>{ { PeCommited, guid, false } }));
	keeper->close();
}


TEST_F(LocalBusTest, AReaderWhoseProcessIsGoneIsDroppedWithItsBacklog)
{
	LocalBus keeper(eventFile());

	// A reader that lives on in another process, and three whose processes end without leaving.
	Child living = startChild([&](int toParent, int fromParent) {
		LocalBus bus(eventFile());
		writeLine(toParent, core::wideToNative(bus.getBusGuid().format()));
		std::string line;
		readLine(fromParent, line, Deadline * 3);
		return 0;
	});
	std::string livingGuid;
	ASSERT_TRUE(readLine(living.fromChild, livingGuid, Deadline));
	for (int i = 0; i < 3; ++i)
	{
		Child gone = startChild([&](int toParent, int fromParent) {
			new LocalBus(eventFile());
			return 0;
		});
		ASSERT_EQ(gone.finish(Deadline), 0);
	}

	// The first event reaches every list; by the next one the gone readers are seen.
	korvane::test::LogCapture warnings(log::warning);
	ASSERT_TRUE(keeper.putEvent(PeCommited, newGuid()));
	ASSERT_TRUE(keeper.putEvent(PeCommited, newGuid()));
	EXPECT_EQ(drain(&keeper).size(), 2u);
	EXPECT_TRUE(warnings.lines().empty());

	Ref<SharedMemoryWin32> block = new SharedMemoryWin32();
	ASSERT_TRUE(block->create(core::toLower(eventFile()), LocalBus::SharedMemorySize));
	Ref<IStream> stream = block->read();
	ASSERT_TRUE(stream);
	Ref<EventLog> eventLog = checkedCast<EventLog>(BinarySerializer(stream).readObject());
	stream->close();
	ASSERT_TRUE(eventLog);
	std::vector<std::wstring> readers;
	for (const auto& [reader, entries] : eventLog->getPending())
		readers.push_back(reader.format());
	std::vector<std::wstring> expected = { keeper.getBusGuid().format(), core::nativeToWide(livingGuid) };
	std::sort(expected.begin(), expected.end());
	std::sort(readers.begin(), readers.end());
	EXPECT_EQ(readers, expected);

	writeLine(living.toChild, "done");
	EXPECT_EQ(living.finish(Deadline), 0);
	keeper.detach();
}

TEST_F(LocalBusTest, WordsOfTheBlockThatStaySetDoNotHangTheOthers)
{
	// A connection of this process keeps the block alive.
	LocalBus keeper(eventFile());

	// Sets the writer word again and again, as damage that comes back while others hold the mutex.
	Child scribbler = startChild([&](int toParent, int fromParent) {
		const std::string name = "/korvane-" + detail::hexOf(detail::hashName(core::toLower(eventFile())));
		const int handle = ::shm_open(name.c_str(), O_RDWR, 0600);
		if (handle < 0)
			return 2;
		void* view = ::mmap(nullptr, SharedMemoryWin32::HeaderSize, PROT_READ | PROT_WRITE, MAP_SHARED, handle, 0);
		::close(handle);
		if (view == MAP_FAILED)
			return 3;
		std::atomic_ref<int32_t> writer(static_cast<int32_t*>(view)[1]);
		writeLine(toParent, "scribbling");
		for (;;)
		{
			for (int i = 0; i < 1000; ++i)
				writer.store(1);
			::sched_yield();
		}
	});
	std::string line;
	ASSERT_TRUE(readLine(scribbler.fromChild, line, Deadline));

	/* Should a wait on the words be endless, this would hang while holding the machine-wide mutex,
	 * the first time the scribbler sets the word between the mutex's reset and the wait, and
	 * every folder database of the machine with it. Cycles go on until two such times were met.
	 */
	Child user = startChild([&](int toParent, int fromParent) {
		korvane::test::LogCapture warnings(log::warning);
		LocalBus bus(eventFile());
		for (int i = 0; i < 100 && warnings.lines().size() < 2; ++i)
		{
			bus.putEvent(PeCommited, newGuid());
			drain(&bus);
		}
		bus.detach();
		return 0;
	});
	EXPECT_EQ(user.finish(Deadline * 3), 0);
	scribbler.kill();

	// Repaired, the log works again; the keeper registers anew should it have been rebuilt.
	drain(&keeper);
	const Guid guid = newGuid();
	ASSERT_TRUE(keeper.putEvent(PeRenamed, guid));
	EXPECT_EQ(drain(&keeper), (std::vector<Received>{ { PeRenamed, guid, false } }));
	keeper.detach();
}

}
}
