#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/FileSystemTestSupport.h"
#include "Database/Database.h"
#include "Database/Local/LocalDatabase.h"
#include "Database/Local/LocalTestSupport.h"
#include "Database/ProviderTestSupport.h"

// Processes killed inside a commit: whoever opens the folder next sees every instance whole, as
// it was before that commit or as the commit made it.
namespace korvane::db::localtest
{
namespace
{

constexpr int32_t Deadline = 20000;

//! The bytes of a data stream of version v; long enough that writing them takes a while.
std::string payload(int32_t version, char salt)
{
	std::string bytes(256 * 1024, salt);
	for (size_t i = 0; i < bytes.size(); i += 97)
		bytes[i] = char('a' + (version + int32_t(i)) % 26);
	return bytes + "v" + std::to_string(version);
}

class LocalCrashTest : public ::testing::Test
{
protected:
	korvane::test::TempFolder m_folder;

	void SetUp() override
	{
		ASSERT_TRUE(m_folder.valid());
		forceLinkType(LocalDatabase::getClassTypeInfo());
		FaultFileStore::plan() = FaultFileStore::Plan();
	}

	void TearDown() override
	{
		FaultFileStore::plan() = FaultFileStore::Plan();
	}

	std::string root(const std::string& name = "") const { return m_folder.native(name.empty() ? "db" : "db/" + name); }

	/*! Binary files: the XML reader parses on the job manager's worker threads, which a forked
	 * child does not inherit.
	 */
	Ref<Database> open(const std::wstring& extra = L"", const std::string& folder = "db") const
	{
		Ref<Database> database = new Database();
		const std::wstring text = L"provider=korvane.db.LocalDatabase;binary=yes;eventFile=no;groupPath=" + m_folder.wide(folder) + extra;
		if (!database->create(ConnectionString(text)))
			return nullptr;
		return database;
	}

	//! Writes version v of the instance: the object and two data streams.
	static bool writeVersion(Instance* instance, int32_t version)
	{
		return instance->setObject(makeThing(version, L"v" + std::to_wstring(version)))
			&& writeData(instance, L"Data", payload(version, 'd'))
			&& writeData(instance, L"Tail", payload(version, 't'));
	}

	//! Props/Crate at version 1, committed; its GUID.
	Guid commitFirstVersion() const
	{
		Ref<Database> database = open();
		Ref<Instance> instance = database ? database->createInstance(L"Props/Crate") : nullptr;
		EXPECT_TRUE(instance && writeVersion(instance, 1) && instance->commit());
		const Guid guid = instance ? instance->getGuid() : Guid();
		if (database)
			database->close();
		return guid;
	}

	/*! A process that commits version 2 of Props/Crate (a replacement, or a change) and is
	 * killed at the first call of the store's hook for a file with the suffix.
	 */
	void killInsideCommit(const wchar_t* hook, const wchar_t* suffix, bool replace) const
	{
		Child committer = startChild([&](int toParent, int fromParent) {
			FaultFileStore::plan().stopHook = hook;
			FaultFileStore::plan().stopSuffix = suffix;
			FaultFileStore::plan().stopPipe = toParent;
			Ref<Database> database = open(L";fileStore=test.db.FaultFileStore");
			if (!database)
				return 2;
			Ref<Instance> instance = replace ? database->createInstance(L"Props/Crate", CifReplaceExisting | CifKeepExistingGuid)
				: database->getInstanceByPath(L"Props/Crate");
			if (!instance || (!replace && !instance->checkout()) || !writeVersion(instance, 2))
				return 3;
			instance->commit();
			return 4;
		});
		std::string line;
		EXPECT_TRUE(readLine(committer.fromChild, line, Deadline));
		EXPECT_EQ(line, "stopped");
		committer.kill();
	}

	//! The version the instance holds whole, or -1 (with the reason) when its files disagree.
	static int32_t versionOf(Instance* instance)
	{
		Ref<test::Thing> thing = instance->getObject<test::Thing>();
		if (!thing || instance->getPrimaryTypeName() != L"test.db.Thing")
		{
			ADD_FAILURE() << "no object";
			return -1;
		}
		const int32_t version = thing->number;
		std::vector<std::wstring> names;
		instance->getDataNames(names);
		EXPECT_EQ(names, (std::vector<std::wstring>{ L"Data", L"Tail" }));
		EXPECT_EQ(thing->text, L"v" + std::to_wstring(version));
		EXPECT_EQ(readData(instance, L"Data"), payload(version, 'd'));
		EXPECT_EQ(readData(instance, L"Tail"), payload(version, 't'));
		return version;
	}
};

TEST_F(LocalCrashTest, AProcessKilledAnywhereInACommitLeavesTheOldOrTheNewInstance)
{
	struct Case
	{
		const char* what;
		const wchar_t* stopHook;
		const wchar_t* stopSuffix;
		//! The commit replaces the instance instead of changing it.
		bool replace;
		//! Killed after every step ran: the next one finishes the commit.
		bool finished;
	};
	const Case cases[] = {
		{ "object written", L"edit", L"Crate_Data.xdd", false, false },
		{ "data written", L"edit", L"Crate_Tail.xdd", false, false },
		{ "everything written", L"clean", L"Crate.xdi", false, true },
		{ "old object removed", L"remove", L"Crate.xdm", true, false },
		{ "old files removed, new meta written", L"add", L"Crate.xdm", true, false },
		{ "new data written", L"add", L"Crate_Tail.xdd", true, false },
		{ "replacement written", L"clean", L"Crate_Data.xdd", true, true },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		std::filesystem::remove_all(root());
		const Guid guid = commitFirstVersion();
		const auto before = snapshot(root());
		killInsideCommit(c.stopHook, c.stopSuffix, c.replace);

		korvane::test::LogCapture warnings(log::warning);
		Ref<Database> database = open();
		ASSERT_TRUE(database);
		EXPECT_EQ(warnings.lines(), (std::vector<std::wstring>{
			std::wstring(L"Local database recovery; a commit that a process left half done was ") + (c.finished ? L"finished" : L"undone") }));
		Ref<Instance> instance = database->getInstanceByPath(L"Props/Crate");
		ASSERT_TRUE(instance);
		EXPECT_EQ(instance->getGuid(), guid);
		EXPECT_EQ(versionOf(instance), c.finished ? 2 : 1);
		if (!c.finished)
			EXPECT_EQ(snapshot(root()), before);
		else
			EXPECT_EQ(names(root()), (std::vector<std::string>{ "Props/Crate.xdi", "Props/Crate.xdm", "Props/Crate_Data.xdd", "Props/Crate_Tail.xdd" }));

		// And the instance takes the next commit.
		ASSERT_TRUE(instance->checkout());
		ASSERT_TRUE(writeVersion(instance, 3));
		ASSERT_TRUE(instance->commit());
		EXPECT_EQ(versionOf(instance), 3);
		database->close();
	}
}

TEST_F(LocalCrashTest, AFolderCopiedWithAHalfDoneCommitIsRepairedWhereItNowIs)
{
	commitFirstVersion();
	const auto before = snapshot(root());
	// Killed once the old files are gone and the new meta file is written.
	killInsideCommit(L"add", L"Crate.xdm", true);

	std::filesystem::copy(root(), m_folder.native("copy"), std::filesystem::copy_options::recursive);
	const auto original = snapshot(root());
	ASSERT_NE(original, before);

	Ref<Database> database = open(L"", "copy");
	ASSERT_TRUE(database);
	Ref<Instance> instance = database->getInstanceByPath(L"Props/Crate");
	ASSERT_TRUE(instance);
	EXPECT_EQ(versionOf(instance), 1);
	EXPECT_EQ(snapshot(m_folder.native("copy")), before);
	// The folder it was copied from is left for its own next opening.
	EXPECT_EQ(snapshot(root()), original);
	database->close();
}

TEST_F(LocalCrashTest, AJournalNamingFilesOutsideTheFolderTouchesNone)
{
	commitFirstVersion();
	std::filesystem::create_directories(m_folder.native("outside"));
	for (const char* name : { "created", "editing", "editing~", "removing~", "edited", "edited~", "removed~", "relative", "legacy" })
		korvane::test::writeFile(m_folder.native(std::string("outside/") + name), name);
	std::filesystem::create_directory_symlink(m_folder.native("outside"), root("Linked"));
	const auto outside = snapshot(m_folder.native("outside"));
	const auto inside = snapshot(root());

	// Absolute paths outside, steps out, a link out; and an old journal's absolute path inside.
	const auto record = [](const std::string& kind, const std::string& path) {
		return kind + " " + std::to_string(path.size()) + " " + path + "\n";
	};
	const std::string journal = record("created", m_folder.native("outside/created"))
		+ record("editing", m_folder.native("outside/editing"))
		+ record("removing", m_folder.native("outside/removing"))
		+ record("edited", m_folder.native("outside/edited"))
		+ record("removed", "../outside/removed")
		+ record("created", "Props/../../outside/relative")
		+ record("created", "Linked/legacy")
		+ record("created", "/Props/Crate_Data.xdd")
		+ record("created", root("Props/Stray.xdd"));
	korvane::test::writeFile(root("Props/Stray.xdd"), "stray");
	korvane::test::writeFile(root("Commit.journal~"), journal);

	korvane::test::LogCapture errors;
	Ref<Database> database = open();
	ASSERT_TRUE(database);
	std::vector<std::wstring> refused;
	for (const std::wstring& error : errors.lines())
	{
		if (error.find(L"Local database recovery failed; the journal names ") == 0)
			refused.push_back(error);
	}
	ASSERT_EQ(refused.size(), 8u);
	EXPECT_EQ(refused[0], L"Local database recovery failed; the journal names \"/Props/Crate_Data.xdd\", which is not inside the database folder");
	EXPECT_EQ(refused[7], L"Local database recovery failed; the journal names \"" + m_folder.wide("outside/created") + L"\", which is not inside the database folder");
	EXPECT_EQ(snapshot(m_folder.native("outside")), outside);
	// Only the file it names inside is undone.
	EXPECT_EQ(snapshot(root()), inside);
	EXPECT_FALSE(std::filesystem::exists(root("Props/Stray.xdd")));
	EXPECT_FALSE(std::filesystem::exists(root("Commit.journal~")));
	Ref<Instance> instance = database->getInstanceByPath(L"Props/Crate");
	ASSERT_TRUE(instance);
	EXPECT_EQ(versionOf(instance), 1);
	database->close();
}

TEST_F(LocalCrashTest, AnInstanceWhoseReplacementWasCutShortIsReplacedOnceRepaired)
{
	const Guid guid = commitFirstVersion();
	Ref<Database> database = open();
	ASSERT_TRUE(database);
	Ref<Instance> instance = database->getInstanceByPath(L"Props/Crate");
	ASSERT_TRUE(instance);

	// What another process left, killed inside a replacement once it had removed the old files.
	std::string journal;
	for (const char* name : { "Props/Crate_Data.xdd", "Props/Crate_Tail.xdd", "Props/Crate.xdi", "Props/Crate.xdm" })
	{
		std::filesystem::rename(root(name), root(name) + "~");
		for (const char* kind : { "removing", "removed" })
			journal += std::string(kind) + " " + std::to_string(std::strlen(name)) + " " + name + "\n";
	}
	korvane::test::writeFile(root("Commit.journal~"), journal);

	// No meta file, no GUID to keep: the replacement is refused, nothing changes.
	const auto halfDone = snapshot(root());
	EXPECT_FALSE(instance->getGuid().isValid());
	EXPECT_FALSE(database->createInstance(L"Props/Crate", CifReplaceExisting | CifKeepExistingGuid));
	EXPECT_EQ(snapshot(root()), halfDone);

	// The next commit repairs the folder first; then the instance has its GUID again.
	korvane::test::LogCapture warnings(log::warning);
	ASSERT_TRUE(instance->checkout());
	ASSERT_TRUE(writeVersion(instance, 2));
	ASSERT_TRUE(instance->commit());
	EXPECT_EQ(warnings.lines(), (std::vector<std::wstring>{ L"Local database recovery; a commit that a process left half done was undone" }));
	EXPECT_EQ(instance->getGuid(), guid);
	EXPECT_EQ(versionOf(instance), 2);

	Ref<Instance> replacement = database->createInstance(L"Props/Crate", CifReplaceExisting | CifKeepExistingGuid);
	ASSERT_TRUE(replacement);
	ASSERT_TRUE(writeVersion(replacement, 3));
	ASSERT_TRUE(replacement->commit());
	EXPECT_EQ(replacement->getGuid(), guid);
	EXPECT_EQ(versionOf(replacement), 3);
	database->close();
}

TEST_F(LocalCrashTest, ProcessesKilledAgainAndAgainWhileCommittingLeaveEveryInstanceWhole)
{
	constexpr int32_t InstanceCount = 6;
	constexpr int32_t Kills = 30;
	std::vector<Guid> guids;
	{
		Ref<Database> database = open();
		ASSERT_TRUE(database);
		for (int32_t i = 0; i < InstanceCount; ++i)
		{
			Ref<Instance> instance = database->createInstance(L"Set/I" + std::to_wstring(i));
			ASSERT_TRUE(instance && writeVersion(instance, 0) && instance->commit());
			guids.push_back(instance->getGuid());
		}
		database->close();
	}

	// Commits replacements and changes of random instances until killed; says "c" before each commit.
	const auto committer = [&](uint32_t seed) {
		return startChild([this, seed](int toParent, int fromParent) {
			Ref<Database> database = open();
			if (!database)
				return 2;
			std::mt19937 random(seed);
			for (int32_t count = 1;; ++count)
			{
				const std::wstring path = L"Set/I" + std::to_wstring(random() % InstanceCount);
				const int32_t version = int32_t(seed) * 100000 + count;
				const bool replace = count % 3 == 0;
				// Listed while another process replaced it, an instance may be missing from this
				// process's tree; while another process replaces it (or until the next commit
				// repairs a replacement cut short) it has no GUID to keep. It is left to the
				// others then.
				Ref<Instance> listed = database->getInstanceByPath(path);
				if (!listed || (replace && !listed->getGuid().isValid()))
					continue;
				Ref<Instance> instance = replace ? database->createInstance(path, CifReplaceExisting | CifKeepExistingGuid)
					: database->getInstanceByPath(path);
				if (!instance || (!replace && !instance->checkout()))
					return 3;
				if (!writeVersion(instance, version))
					return 4;
				writeLine(toParent, "c");
				if (!instance->commit())
				{
					instance->revert();
					return 5;
				}
			}
		});
	};

	std::vector<Child> steady = { committer(1) };
	// A failed check ends the test early: its committers end with it rather than go on beside the next tests.
	struct KillAtEnd
	{
		std::vector<Child>& children;
		~KillAtEnd()
		{
			for (Child& child : children)
				child.kill();
		}
	} killAtEnd{ steady };
	std::mt19937 random(20261215);
	for (int32_t kill = 0; kill < Kills; ++kill)
	{
		Child victim = committer(uint32_t(100 + kill));
		ASSERT_GT(victim.pid, 0);
		// A few commits in, and somewhere inside the next one.
		std::string line;
		for (uint32_t commits = 1 + random() % 3; commits > 0; --commits)
			ASSERT_TRUE(readLine(victim.fromChild, line, Deadline)) << "committer " << kill << " " << victim.ending(Deadline);
		std::this_thread::sleep_for(std::chrono::microseconds(random() % 1500));
		victim.kill();
	}
	for (Child& child : steady)
	{
		std::string line;
		// Still committing, then killed as well.
		EXPECT_TRUE(readLine(child.fromChild, line, Deadline)) << "steady committer " << child.ending(Deadline);
		child.kill();
	}

	Ref<Database> database = open();
	ASSERT_TRUE(database);
	for (int32_t i = 0; i < InstanceCount; ++i)
	{
		SCOPED_TRACE(i);
		Ref<Instance> instance = database->getInstanceByPath(L"Set/I" + std::to_wstring(i));
		ASSERT_TRUE(instance);
		EXPECT_EQ(instance->getGuid(), guids[size_t(i)]);
		EXPECT_GE(versionOf(instance), 0);

		ASSERT_TRUE(instance->checkout());
		ASSERT_TRUE(writeVersion(instance, 7));
		ASSERT_TRUE(instance->commit());
		EXPECT_EQ(versionOf(instance), 7);
	}
	// Nothing but the instances' own files is left.
	for (const std::string& name : names(root()))
		EXPECT_EQ(name.find('~'), std::string::npos) << name;
	database->close();
}

}
}
