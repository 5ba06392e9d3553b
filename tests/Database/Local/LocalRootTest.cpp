/*
 * Puts the folder database through a file tree that changes under it, and checks that nothing
 * beside its root is read or altered. The tests prepare files or links in one temporary folder,
 * with the database in "db" and the bait in "outside", run the operation, then compare what lies
 * outside with its earlier state. One test lets a second thread exchange a folder with a link
 * while the main thread reads and commits, so that thread must be stopped and joined before the
 * results are looked at. The last test runs this same executable under strace, with a disabled
 * test as its workload, and replays the recorded system calls to check the order of syncs, renames
 * and removals.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include "Common/LogCapture.h"
#include "Core/FileSystemTestSupport.h"
#include "Database/Database.h"
#include "Database/Local/LocalDatabase.h"
#include "Database/Local/LocalTestSupport.h"
#include "Database/ProviderTestSupport.h"

// The folder database reaches its files from its root folder's handle: nothing planted in the
// folder, and no folder swapped for a link while it works, leads it to read or write elsewhere.
namespace korvane::db::localtest
{
namespace
{

using korvane::test::readFile;
using korvane::test::writeFile;

//! A folder database "db" holding Props/Crate with an object and the stream Data ("inside").
class LocalRootTest : public ::testing::Test
{
protected:
	korvane::test::TempFolder m_folder;
	Ref<Database> m_database;
	Ref<Instance> m_crate;

	void SetUp() override
	{
		ASSERT_TRUE(m_folder.valid());
		forceLinkType(LocalDatabase::getClassTypeInfo());
		m_database = open();
		ASSERT_TRUE(m_database);
		m_crate = m_database->createInstance(L"Props/Crate");
		// The commit puts Props/Crate.xdi and Props/Crate_Data.xdd on disk, which the tests then
		// link to, copy or swap by path. The && chain stops at the first step that fails.
		ASSERT_TRUE(m_crate && m_crate->setObject(makeThing(7, L"wood")) && writeData(m_crate, L"Data", "inside") && m_crate->commit());
	}

	void TearDown() override
	{
		m_crate = nullptr;
		// A fatal failure in SetUp skips the test body but not TearDown, so the database can be
		// null here. The link-swapping test also closes and clears it itself.
		if (m_database)
			m_database->close();
	}

	std::string root(const std::string& name = "") const { return m_folder.native(name.empty() ? "db" : "db/" + name); }

	// Gives a new Database on the same folder with each call, or null when it cannot be created. A
	// test can thus check the files through an object that shares nothing with the one that wrote
	// them.
	Ref<Database> open()
	{
		Ref<Database> database = new Database();
		if (!database->create(ConnectionString(L"provider=korvane.db.LocalDatabase;binary=yes;eventFile=no;groupPath=" + m_folder.wide("db"))))
			return nullptr;
		return database;
	}
};

TEST_F(LocalRootTest, AHardLinkPlantedAtABackupNameIsReplacedNotWrittenThrough)
{
	Ref<Instance> crate = m_crate;
	std::filesystem::create_directories(m_folder.native("outside"));
	for (const char* name : { "object", "data", "meta" })
		writeFile(m_folder.native(std::string("outside/") + name), std::string("precious ") + name);
	// A hard link is a second name for the same file, so opening this name and writing to it would
	// change "precious object" outside. Removing or replacing the name leaves the outside file
	// alone.
	std::filesystem::create_hard_link(m_folder.native("outside/object"), root("Props/Crate.xdi~"));
	std::filesystem::create_hard_link(m_folder.native("outside/data"), root("Props/Crate_Data.xdd~"));
	std::filesystem::create_hard_link(m_folder.native("outside/meta"), root("Props/Crate.xdm.new~"));
	const auto outside = snapshot(m_folder.native("outside"));

	// Object, stream and name change in one commit, to match the planted object, data and meta
	// names.
	ASSERT_TRUE(crate->checkout());
	ASSERT_TRUE(crate->setObject(makeThing(8, L"oak")));
	ASSERT_TRUE(writeData(crate, L"Data", "changed"));
	ASSERT_TRUE(crate->setName(L"Box"));
	EXPECT_TRUE(crate->commit());
	EXPECT_EQ(snapshot(m_folder.native("outside")), outside);
	// The new values must be there as well: a commit that simply gave up would also have left the
	// outside files untouched.
	EXPECT_EQ(crate->getObject<test::Thing>()->number, 8);
	EXPECT_EQ(readData(crate, L"Data"), "changed");
}

TEST_F(LocalRootTest, AFolderSwappedForALinkWhileInUseLeadsNeitherReadsNorWritesOutside)
{
	Ref<Instance> crate = m_crate;
	// Beside the folder, a twin of Props whose files say so; Swap leads there.
	std::filesystem::create_directories(m_folder.native("outside"));
	// The twin has the same file names and valid contents, so a read led through the link would
	// succeed and return "outside" instead of failing unnoticed.
	for (const auto& entry : std::filesystem::directory_iterator(root("Props")))
		std::filesystem::copy_file(entry.path(), m_folder.native("outside/" + entry.path().filename().string()));
	writeFile(m_folder.native("outside/Crate_Data.xdd"), "outside");
	std::filesystem::create_directory_symlink(m_folder.native("outside"), root("Swap"));
	const auto outside = snapshot(m_folder.native("outside"));

	// Props and Swap trade places again and again while the instance is read and written.
	std::atomic<bool> stop{ false };
	std::atomic<int32_t> swaps{ 0 };
	std::thread swapper([&] {
		const std::string props = root("Props");
		const std::string swap = root("Swap");
		// Each exchange flips the two names, so Props is the real folder only after an even number
		// of them. If stop is set after 7 swaps, the loop goes on until the eighth has worked and
		// then ends.
		while (!stop.load() || swaps.load() % 2 != 0)
		{
			// RENAME_EXCHANGE switches both names in one atomic step: Props is never missing, it
			// is either the folder or the link. A failed exchange is not counted, which keeps the
			// parity right.
			if (::renameat2(AT_FDCWD, props.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0)
				++swaps;
		}
	});

	// The loop below is only meaningful once swapping has begun. The wait is bounded, so an
	// exchange that never works ends in the assertion and not in an endless wait.
	for (int32_t spins = 0; swaps.load() == 0 && spins < 10000000; ++spins)
		std::this_thread::yield();
	ASSERT_GT(swaps.load(), 0);

	int32_t reads = 0;
	int32_t commits = 0;
	{
		// Operations that meet the link may fail and log, so messages are captured for the length
		// of this block.
		korvane::test::LogCapture errors;
		korvane::test::LogCapture warnings(log::warning);
		for (int32_t i = 0; i < 400; ++i)
		{
			const std::string data = readData(crate, L"Data");
			EXPECT_TRUE(data == "inside" || data == "changed" || data == "<none>") << data;
			reads += data != "<none>" ? 1 : 0;
			if (crate->checkout())
			{
				// The value alternates, so successive rounds write different bytes: round 0 writes
				// "changed", round 1 "inside". A round that fails is reverted so that the next one
				// can check the instance out again.
				if (writeData(crate, L"Data", i % 2 == 0 ? "changed" : "inside") && crate->commit())
					++commits;
				else
					crate->revert();
			}
		}
	}
	stop = true;
	// After the join no thread moves the folders any more, and the even swap count has put the
	// link back at Swap. The removal below takes away the link itself, not the folder it leads to.
	swapper.join();

	EXPECT_EQ(snapshot(m_folder.native("outside")), outside);
	std::filesystem::remove(root("Swap"));
	m_database->close();
	m_database = nullptr;

	// Whatever failed under the swaps left the instance whole.
	Ref<Database> reopened = open();
	ASSERT_TRUE(reopened);
	Ref<Instance> again = reopened->getInstanceByPath(L"Props/Crate");
	ASSERT_TRUE(again);
	const std::string data = readData(again, L"Data");
	// Which of the two it is depends on the last commit that went through. The loop never sets the
	// object, so its number is still 7.
	EXPECT_TRUE(data == "inside" || data == "changed") << data;
	EXPECT_EQ(again->getObject<test::Thing>()->number, 7);
	reopened->close();
	// How many reads and commits get through depends on timing, so the counts are only recorded in
	// the test report and not checked.
	RecordProperty("reads", reads);
	RecordProperty("commits", commits);
}

TEST_F(LocalRootTest, AGroupWhoseFolderWasSwappedForALinkIsNeitherRenamedNorRemovedOutside)
{
	Ref<LocalDatabase> provider = new LocalDatabase();
	ASSERT_TRUE(provider->open(ConnectionString(L"eventFile=no;groupPath=" + m_folder.wide("db"))));
	Ref<IProviderGroup> shelf = provider->getRootGroup()->createGroup(L"Shelf");
	ASSERT_TRUE(shelf);
	Ref<IProviderGroup> empty = shelf->createGroup(L"Empty");
	Ref<IProviderGroup> named = shelf->createGroup(L"Named");
	ASSERT_TRUE(empty && named);

	// Shelf is now a link to a folder outside with the same groups.
	std::filesystem::create_directories(m_folder.native("outside/Empty"));
	// Because both groups exist outside too, a removal or rename that followed the link would find
	// its target and succeed. A refusal can therefore not be put down to a missing folder.
	std::filesystem::create_directories(m_folder.native("outside/Named"));
	std::filesystem::rename(root("Shelf"), m_folder.native("shelf-was"));
	std::filesystem::create_directory_symlink(m_folder.native("outside"), root("Shelf"));

	EXPECT_FALSE(empty->remove());
	EXPECT_FALSE(named->rename(L"Renamed"));
	EXPECT_TRUE(std::filesystem::is_directory(m_folder.native("outside/Empty")));
	EXPECT_TRUE(std::filesystem::is_directory(m_folder.native("outside/Named")));
	EXPECT_FALSE(std::filesystem::exists(m_folder.native("outside/Renamed")));

	// Where the folder is its own, both work.
	std::filesystem::remove(root("Shelf"));
	// The original folder returns under its old name, and the same group objects are used again
	// without reopening, so the earlier refusals must not have left them unusable.
	std::filesystem::rename(m_folder.native("shelf-was"), root("Shelf"));
	EXPECT_TRUE(empty->remove());
	EXPECT_TRUE(named->rename(L"Renamed"));
	EXPECT_TRUE(std::filesystem::is_directory(root("Shelf/Renamed")));
	EXPECT_FALSE(std::filesystem::exists(root("Shelf/Empty")));
	provider->close();
}

/*! Run by the test below, traced: an instance created, changed and removed, and a creation that
 * fails and is undone, in the folder that KORVANE_TRACED_FOLDER names.
 */
TEST(LocalRootTraced, DISABLED_CreateChangeRemoveAndFailToCreate)
{
	// The parent test sets this variable before it starts the child. Without it the test stops
	// here, before any database is created.
	const char* folder = std::getenv("KORVANE_TRACED_FOLDER");
	ASSERT_TRUE(folder);
	forceLinkType(LocalDatabase::getClassTypeInfo());
	Ref<Database> database = new Database();
	FaultFileStore::plan() = FaultFileStore::Plan();
	ASSERT_TRUE(database->create(ConnectionString(L"provider=korvane.db.LocalDatabase;binary=yes;eventFile=no;fileStore=test.db.FaultFileStore;groupPath="
		+ std::wstring(folder, folder + std::strlen(folder)))));
	Ref<Instance> instance = database->createInstance(L"Props/Crate");
	// This is the first of three commits that succeed: creation here, then a change, then a
	// removal. The parent expects exactly three "done" records in the trace.
	ASSERT_TRUE(instance && instance->setObject(makeThing(7, L"wood")) && writeData(instance, L"Data", "first") && instance->commit());
	ASSERT_TRUE(instance->checkout() && instance->setObject(makeThing(8, L"oak")) && writeData(instance, L"Data", "second") && instance->commit());
	ASSERT_TRUE(instance->checkout() && instance->remove() && instance->commit());
	// The fault is set only now, so the three commits above run undisturbed. The first edit of a
	// path ending in Other.xdi fails, and the parent looks for the removal of Other.xdm as the
	// sign that this creation was undone.
	FaultFileStore::plan().failHook = L"edit";
	FaultFileStore::plan().failSuffix = L"Other.xdi";
	Ref<Instance> other = database->createInstance(L"Props/Other");
	ASSERT_TRUE(other && other->setObject(makeThing(9, L"pine")));
	korvane::test::LogCapture errors;
	EXPECT_FALSE(other->commit());
	FaultFileStore::plan() = FaultFileStore::Plan();
	database->close();
}

TEST_F(LocalRootTest, ACommitBringsJournalAndNewFilesToTheDiskBeforeRenamingAndItsFoldersBeforeItIsDone)
{
	if (std::system("strace -V > /dev/null 2>&1") != 0)
		GTEST_SKIP() << "strace is not installed";
	// readlink adds no terminating zero. The buffer starts out zeroed and its last byte is never
	// offered, so the path always ends properly.
	char self[4096] = {};
	ASSERT_GT(::readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
	const std::string trace = m_folder.native("trace");
	::setenv("KORVANE_TRACED_FOLDER", m_folder.native("traced").c_str(), 1);
	// The leak checker of sanitizer builds cannot run under a tracer, and fails the child.
	const std::string command = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -f -qq -e trace=openat,fcntl,fsync,fdatasync,write,rename,renameat,renameat2,unlinkat -o '" + trace + "' '" + self
		+ "' --gtest_also_run_disabled_tests --gtest_filter=LocalRootTraced.DISABLED_CreateChangeRemoveAndFailToCreate > /dev/null 2>&1";
	ASSERT_EQ(std::system(command.c_str()), 0) << command;

	// Per handle: its name, whether it is a folder, and whether it holds writes not yet synced.
	struct Handle
	{
		std::string name;
		bool folder = false;
		bool unsynced = false;
	};
	// The key is process id and descriptor, such as "12:5". Closing is not traced, so an entry
	// stays until the same number is opened or duplicated again and overwrites it.
	std::map<std::string, Handle> handles;
	// The patterns accept only calls that succeeded: a failed one ends in "-1" and an error name,
	// matches none of them and changes no state.
	const std::regex opened(R"re(^(\d+) +openat\([^,]+, "([^"]*)", ([A-Z_|]+).*\) += (\d+)$)re");
	const std::regex duplicated(R"re(^(\d+) +fcntl\((\d+), F_DUPFD_CLOEXEC, 0\) += (\d+)$)re");
	const std::regex synced(R"re(^(\d+) +f(?:data)?sync\((\d+)\) += 0$)re");
	const std::regex written(R"re(^(\d+) +write\((\d+), "([^"]*)".* = \d+$)re");
	const std::regex renamed(R"re(^(\d+) +renameat2?\((\d+), "([^"]*)", (\d+), "([^"]*)".*\) += 0$)re");
	const std::regex unlinked(R"re(^(\d+) +unlinkat\((\d+), "([^"]*)", 0\) += 0$)re");
	const std::regex renamedByPath(R"re(^(\d+) +rename\("([^"]*)", "([^"]*)"\) += 0$)re");
	const auto key = [](const std::string& pid, const std::string& fd) { return pid + ":" + fd; };

	std::istringstream lines(readFile(trace));
	int32_t renames = 0;
	int32_t done = 0;
	int32_t undone = 0;
	bool journalDone = false;
	// True while a folder has been synced since the last rename or removal. Those two reset it,
	// because they change a folder whose new entries may still be only in memory.
	bool folderSynced = false;
	std::smatch match;
	for (std::string line; std::getline(lines, line);)
	{
		if (std::regex_match(line, match, opened))
		{
			// A path that ends in a slash has an empty file name, so the whole path is kept as the
			// name instead.
			const std::string name = std::filesystem::path(match[2].str()).filename().string();
			handles[key(match[1], match[4])] = Handle{ name.empty() ? match[2].str() : name, match[3].str().find("O_DIRECTORY") != std::string::npos };
			// Opening the journal again begins another commit, so the "done" of the one before no
			// longer counts.
			journalDone = journalDone && name != "Commit.journal~";
		}
		else if (std::regex_match(line, match, duplicated))
			handles[key(match[1], match[3])] = handles[key(match[1], match[2])];
		else if (std::regex_match(line, match, synced))
		{
			Handle& handle = handles[key(match[1], match[2])];
			handle.unsynced = false;
			folderSynced = folderSynced || handle.folder;
		}
		else if (std::regex_match(line, match, written))
		{
			Handle& handle = handles[key(match[1], match[2])];
			handle.unsynced = true;
			// strace prints a newline as a backslash and an n, hence the escaped backslash in the
			// comparison.
			if (handle.name == "Commit.journal~" && match[3] == "done\\n")
			{
				// What the steps changed, folders included, is on the disk before the commit counts.
				EXPECT_TRUE(folderSynced) << line;
				++done;
				journalDone = true;
			}
		}
		else if (std::regex_match(line, match, unlinked))
		{
			// The journal of an undone commit goes once what was put back is on the disk.
			if (match[3] == "Commit.journal~" && !journalDone)
				EXPECT_TRUE(folderSynced) << line;
			else if (match[3] == "Other.xdm")
				++undone;
			folderSynced = false;
		}
		else if (std::regex_match(line, match, renamed) || std::regex_match(line, match, renamedByPath))
		{
			++renames;
			folderSynced = false;
			// Neither a new file nor the journal's records are still only in memory.
			const std::string source = std::filesystem::path(match[match.size() == 6 ? 3 : 2].str()).filename().string();
			for (const auto& [id, handle] : handles)
			{
				// If write(5) marks "12:5" unsynced, fsync(5) has to clear it before a rename of
				// that file comes. A rename of another file is fine, unless it is the journal that
				// is unsynced.
				if (handle.unsynced && (handle.name == source || handle.name == "Commit.journal~"))
					ADD_FAILURE() << handle.name << " not on the disk before " << line;
			}
		}
	}
	EXPECT_EQ(done, 3);
	EXPECT_EQ(undone, 1);
	// This lower bound guards against a trace in which the rename patterns matched little or
	// nothing and the checks above were never made.
	EXPECT_GE(renames, 5);
}

}
}
