#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "Common/HeldDisk.h"
#include "Common/LogCapture.h"
#include "Core/Io/StoreWriter.h"
#include "Core/System/FileLock.h"
#include "Core/System/NativeString.h"
#include "Platform/Steam/SteamAccount.h"
#include "Platform/Steam/StandInTestSupport.h"

// This program's calls to fsync come here (the test's link wraps them): counted, and failed on demand.
namespace
{

std::atomic<int> s_syncs{ 0 };
std::atomic<bool> s_syncsFail{ false };

}

extern "C" int __real_fsync(int handle);

extern "C" int __wrap_fsync(int handle)
{
	++s_syncs;
	if (s_syncsFail.load())
	{
		errno = EIO;
		return -1;
	}
	return __real_fsync(handle);
}

namespace korvane::test
{
namespace
{

const CSteamID Other(1001, 1, k_EUniversePublic, k_EAccountTypeIndividual);

bool anyLineHas(const std::vector<std::wstring>& lines, const std::wstring& text)
{
	for (const std::wstring& line : lines)
	{
		if (line.find(text) != std::wstring::npos)
			return true;
	}
	return false;
}

std::string joined(const std::vector<std::wstring>& lines)
{
	std::string out;
	for (const std::wstring& line : lines)
		out += core::wideToNative(line) + "\n";
	return out;
}

// The account, the game's declarations and a stored file as a player's folder may hold them: none of
// them a plain file. The platform starts all the same (nothing is waited on, nothing read from them),
// each is taken as damaged, and the next store puts a file of its own in place of all but a folder;
// a file written is read back all the same, from what the writer keeps while the folder stands.
TEST_F(StandInTest, FilesThatAreNotPlainFilesAreReadAsDamaged)
{
	for (const NonFileCase& c : NonFiles)
	{
		SCOPED_TRACE(c.what);
		SteamAPI_Shutdown();
		std::filesystem::remove_all(m_folder.native());
		ASSERT_TRUE(std::filesystem::create_directories(m_folder.native("remote")));
		ASSERT_TRUE(plantNonFile(m_folder.native("account.txt"), c.kind, steam::SteamAccount::MaxFileSize));
		ASSERT_TRUE(plantNonFile(appFile(), c.kind, steam::SteamAccount::MaxFileSize));
		ASSERT_TRUE(plantNonFile(m_folder.native("remote/Halvorn"), c.kind, steam::MaxRemoteFileSize));
		const bool folder = c.kind == NonFile::Folder;

		LogCapture warnings(log::warning);
		ASSERT_TRUE(SteamAPI_Init());
		const std::wstring reason = c.kind == NonFile::PastTheBound ? L" not read, larger than 16777216 bytes; taken as empty"
																	: L" not read, not a regular file; taken as empty";
		EXPECT_TRUE(anyLineHas(warnings.lines(), L"Steam stand-in; \"" + m_folder.wide("account.txt") + L"\"" + reason)) << joined(warnings.lines());
		EXPECT_TRUE(anyLineHas(warnings.lines(), L"Steam stand-in; \"" + core::nativeToWide(appFile()) + L"\"" + reason)) << joined(warnings.lines());

		// Nothing declared, nothing known.
		ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
		settle();
		float value = 0.0f;
		EXPECT_FALSE(SteamUserStats()->GetStat("stat_1", &value));

		// A stored file that cannot be read has no size and gives no bytes; only a regular one is listed.
		char buffer[16] = {};
		EXPECT_EQ(0, SteamRemoteStorage()->GetFileSize("Halvorn"));
		EXPECT_EQ(0, SteamRemoteStorage()->FileRead("Halvorn", buffer, sizeof(buffer)));
		const int32 listed = SteamRemoteStorage()->GetFileCount();
		EXPECT_EQ(c.kind == NonFile::PastTheBound ? 1 : 0, listed);
		int32 size = -1;
		if (listed == 1)
		{
			EXPECT_STREQ("Halvorn", SteamRemoteStorage()->GetFileNameAndSize(0, &size));
			EXPECT_EQ(0, size);
		}

		// Writing replaces it, but never a folder, whose contents stay.
		EXPECT_TRUE(SteamRemoteStorage()->FileWrite("Halvorn", "saved", 5));
		EXPECT_EQ(5, SteamRemoteStorage()->FileRead("Halvorn", buffer, sizeof(buffer)));
		CallResultRecorder<LeaderboardFindResult_t> found;
		found.wait(SteamUserStats()->FindOrCreateLeaderboard("LB_A", k_ELeaderboardSortMethodDescending, k_ELeaderboardDisplayTypeNumeric));
		settle();
		ASSERT_EQ(1u, found.answers.size());
		if (folder)
		{
			EXPECT_EQ("kept", readFile(m_folder.native("account.txt/kept")));
			EXPECT_EQ("kept", readFile(m_folder.native("remote/Halvorn/kept")));
		}
		else
		{
			EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(m_folder.native("account.txt"))));
			EXPECT_NE(std::string::npos, readFile(m_folder.native("account.txt")).find("board\tLB_A\t"));
			EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(m_folder.native("remote/Halvorn"))));
			EXPECT_EQ("saved", readFile(m_folder.native("remote/Halvorn")));
		}
	}
}

// A folder planted at the name of a store's new file, before start-up or after it, holds no store
// back and keeps what it holds: the write takes another name and the log says so.
TEST_F(StandInTest, AFolderAtANewFilesNameHoldsNoStoreBack)
{
	steam::defineStat("stat_1", 1.0f);
	ASSERT_TRUE(std::filesystem::create_directory(m_folder.native("remote")));
	ASSERT_TRUE(plantNonFile(m_folder.native("remote/.new-Halvorn"), NonFile::Folder, 0));
	ASSERT_TRUE(plantNonFile(m_folder.native("account.txt.new"), NonFile::Folder, 0));
	ASSERT_TRUE(SteamAPI_Init());
	EXPECT_EQ(0, SteamRemoteStorage()->GetFileCount());

	LogCapture warnings(log::warning);
	ASSERT_TRUE(SteamRemoteStorage()->FileWrite("Halvorn", "saved", 5));
	steam::waitForStores();
	EXPECT_EQ("saved", readFile(m_folder.native("remote/Halvorn")));
	EXPECT_TRUE(anyLineHas(warnings.lines(), L"the new file is \"" + m_folder.wide("remote/.new-Halvorn-2") + L"\"")) << joined(warnings.lines());
	EXPECT_EQ(1, SteamRemoteStorage()->GetFileCount());

	CallbackRecorder<UserStatsStored_t> stored;
	ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
	settle();
	ASSERT_TRUE(SteamUserStats()->SetStat("stat_1", 2.0f));
	ASSERT_TRUE(SteamUserStats()->StoreStats());
	settle();
	ASSERT_EQ(1u, stored.answers.size());
	EXPECT_EQ(k_EResultOK, stored.answers[0].m_eResult);
	EXPECT_NE(std::string::npos, readFile(m_folder.native("account.txt")).find("stat\tstat_1\t2\n"));
	EXPECT_TRUE(anyLineHas(warnings.lines(), L"the new file is \"" + m_folder.wide("account.txt.new-2") + L"\"")) << joined(warnings.lines());

	EXPECT_EQ("kept", readFile(m_folder.native("remote/.new-Halvorn/kept")));
	EXPECT_EQ("kept", readFile(m_folder.native("account.txt.new/kept")));
	EXPECT_FALSE(std::filesystem::exists(m_folder.native("remote/.new-Halvorn-2")));
	EXPECT_FALSE(std::filesystem::exists(m_folder.native("account.txt.new-2")));
}

// An account store is on the disk before it is answered, as a save game's is: the store writer
// flushes its new file and the folder. A flush that fails, on the disk or by the switch that stands
// for such a disk, fails the store and the upload, and the stored account stays whole.
TEST_F(StandInTest, AccountStoresAreOnTheDiskBeforeTheyAreAnswered)
{
	steam::defineStat("stat_1", 1.0f);
	steam::setLeaderboardEntry("LB_A", Other, 10);
	ASSERT_TRUE(SteamAPI_Init());
	CallbackRecorder<UserStatsStored_t> stored;
	ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
	settle();
	CallResultRecorder<LeaderboardFindResult_t> found;
	found.wait(SteamUserStats()->FindOrCreateLeaderboard("LB_A", k_ELeaderboardSortMethodDescending, k_ELeaderboardDisplayTypeNumeric));
	settle();
	ASSERT_EQ(1u, found.answers.size());
	const SteamLeaderboard_t board = found.answers[0].m_hSteamLeaderboard;

	ASSERT_TRUE(SteamUserStats()->SetStat("stat_1", 2.0f));
	const int syncs = s_syncs.load();
	ASSERT_TRUE(SteamUserStats()->StoreStats());
	settle();
	ASSERT_EQ(1u, stored.answers.size());
	EXPECT_EQ(k_EResultOK, stored.answers[0].m_eResult);
	EXPECT_EQ(2, s_syncs.load() - syncs) << "the new file and its folder";
	const std::string account = readFile(m_folder.native("account.txt"));
	EXPECT_NE(std::string::npos, account.find("stat\tstat_1\t2\n"));

	struct Case
	{
		const char* what;
		bool diskFails;
		bool switchFails;
	};
	for (const Case c : { Case{ "the disk", true, false }, Case{ "the switch", false, true } })
	{
		SCOPED_TRACE(c.what);
		stored.answers.clear();
		s_syncsFail = c.diskFails;
		switches([&](steam::Switches& s) { s.fileSyncFails = c.switchFails; });
		ASSERT_TRUE(SteamUserStats()->SetStat("stat_1", 3.0f));
		ASSERT_TRUE(SteamUserStats()->StoreStats());
		CallResultRecorder<LeaderboardScoreUploaded_t> uploaded;
		uploaded.wait(SteamUserStats()->UploadLeaderboardScore(board, k_ELeaderboardUploadScoreMethodForceUpdate, 20, nullptr, 0));
		settle();
		s_syncsFail = false;
		switches([](steam::Switches& s) { s.fileSyncFails = false; });

		ASSERT_EQ(1u, stored.answers.size());
		EXPECT_EQ(k_EResultFail, stored.answers[0].m_eResult);
		ASSERT_EQ(1u, uploaded.answers.size());
		EXPECT_EQ(0, uploaded.answers[0].m_bSuccess);
		EXPECT_EQ(account, readFile(m_folder.native("account.txt")));
		EXPECT_FALSE(std::filesystem::exists(m_folder.native("account.txt.new")));
	}
}

// A folder at the account's own name is never removed or emptied. While it stands the account reads
// as empty and no store of it succeeds, each answered as failed; the log says why once, not at each
// of the game's retries, and again should the folder come back. The run keeps its values, and they
// are stored once the folder is gone.
TEST_F(StandInTest, AFolderAtTheAccountsNameIsLeftAloneAndTheRunKeepsItsValues)
{
	std::ofstream(appFile()) << "stat\tstat_1\t0\n"
								"achievement\tACHIEVEMENT_1\t0\n";
	ASSERT_TRUE(plantNonFile(m_folder.native("account.txt"), NonFile::Folder, 0));
	ASSERT_TRUE(SteamAPI_Init());
	CallbackRecorder<UserStatsStored_t> stored;
	ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
	settle();
	ASSERT_TRUE(SteamUserStats()->SetStat("stat_1", 5.0f));
	ASSERT_TRUE(SteamUserStats()->SetAchievement("ACHIEVEMENT_1"));

	LogCapture errors;
	const std::wstring reason = L"Steam stand-in; storing the account failed; a folder stands at \"" + m_folder.wide("account.txt") +
		L"\" and is left alone. Until it is gone no store succeeds: this run's achievements and statistics last only until it ends, its scores are not entered";
	for (int i = 0; i < 3; ++i)
	{
		ASSERT_TRUE(SteamUserStats()->StoreStats());
		settle();
	}
	ASSERT_EQ(3u, stored.answers.size());
	for (const UserStatsStored_t& answer : stored.answers)
		EXPECT_EQ(k_EResultFail, answer.m_eResult);
	ASSERT_EQ(1u, errors.lines().size()) << joined(errors.lines());
	EXPECT_EQ(reason, errors.lines()[0]);

	float value = 0.0f;
	bool achieved = false;
	ASSERT_TRUE(SteamUserStats()->GetStat("stat_1", &value));
	EXPECT_EQ(5.0f, value);
	ASSERT_TRUE(SteamUserStats()->GetAchievement("ACHIEVEMENT_1", &achieved));
	EXPECT_TRUE(achieved);
	std::set<std::string> entries;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder.native()))
		entries.insert(std::filesystem::relative(entry.path(), m_folder.native()).string());
	EXPECT_EQ((std::set<std::string>{ "account.txt", "account.txt/kept", "remote", "steam_app.txt" }), entries);
	EXPECT_EQ("kept", readFile(m_folder.native("account.txt/kept")));

	// Once the player takes the folder away, the next store puts the run's values on the disk.
	std::filesystem::remove_all(m_folder.native("account.txt"));
	ASSERT_TRUE(SteamUserStats()->StoreStats());
	settle();
	ASSERT_EQ(4u, stored.answers.size());
	EXPECT_EQ(k_EResultOK, stored.answers[3].m_eResult);
	const std::string account = readFile(m_folder.native("account.txt"));
	EXPECT_NE(std::string::npos, account.find("stat\tstat_1\t5\n")) << account;
	EXPECT_NE(std::string::npos, account.find("achievement\tACHIEVEMENT_1\t1\n")) << account;

	// A folder put there again is news again.
	std::filesystem::remove(m_folder.native("account.txt"));
	ASSERT_TRUE(plantNonFile(m_folder.native("account.txt"), NonFile::Folder, 0));
	ASSERT_TRUE(SteamUserStats()->StoreStats());
	settle();
	ASSERT_EQ(5u, stored.answers.size());
	EXPECT_EQ(k_EResultFail, stored.answers[4].m_eResult);
	ASSERT_EQ(2u, errors.lines().size()) << joined(errors.lines());
	EXPECT_EQ(reason, errors.lines()[1]);
	EXPECT_EQ("kept", readFile(m_folder.native("account.txt/kept")));
}

// A folder at the save game's name is left alone with what it holds; the log says once which file
// and why, the save game written is kept (read back, listed) and stored at the next store once the
// folder is gone, or at the end.
TEST_F(StandInTest, AFolderAtTheSaveGamesNameKeepsTheSaveUntilItIsGone)
{
	ASSERT_TRUE(std::filesystem::create_directory(m_folder.native("remote")));
	ASSERT_TRUE(plantNonFile(m_folder.native("remote/Halvorn"), NonFile::Folder, 0));
	const std::wstring line = L"Storing \"" + m_folder.wide("remote/Halvorn") +
		L"\" failed; a folder stands at its name and is left alone; kept, and tried again later and at the end";
	for (const bool atTheEnd : { false, true })
	{
		SCOPED_TRACE(atTheEnd ? "stored at the end" : "stored at the next store");
		ASSERT_TRUE(SteamAPI_Init());
		LogCapture errors;
		ASSERT_TRUE(SteamRemoteStorage()->FileWrite("Halvorn", "level 1", 7));
		ASSERT_TRUE(SteamRemoteStorage()->FileWrite("Halvorn", "level 2", 7));
		steam::waitForStores();
		EXPECT_EQ(std::vector<std::wstring>{ line }, errors.lines());
		EXPECT_EQ("kept", readFile(m_folder.native("remote/Halvorn/kept")));
		char buffer[16] = {};
		EXPECT_EQ(7, SteamRemoteStorage()->FileRead("Halvorn", buffer, sizeof(buffer)));
		EXPECT_STREQ("level 2", buffer);
		EXPECT_TRUE(SteamRemoteStorage()->FileExists("Halvorn"));
		ASSERT_EQ(1, SteamRemoteStorage()->GetFileCount());
		int32 size = 0;
		EXPECT_STREQ("Halvorn", SteamRemoteStorage()->GetFileNameAndSize(0, &size));
		EXPECT_EQ(7, size);

		std::filesystem::remove_all(m_folder.native("remote/Halvorn"));
		if (!atTheEnd)
		{
			ASSERT_TRUE(SteamRemoteStorage()->FileWrite("Halvorn", "level 3", 7));
			steam::waitForStores();
			EXPECT_EQ("level 3", readFile(m_folder.native("remote/Halvorn")));
		}
		SteamAPI_Shutdown();
		EXPECT_EQ(atTheEnd ? "level 2" : "level 3", readFile(m_folder.native("remote/Halvorn")));
		EXPECT_EQ(1u, errors.lines().size()) << joined(errors.lines());
		std::filesystem::remove(m_folder.native("remote/Halvorn"));
		ASSERT_TRUE(plantNonFile(m_folder.native("remote/Halvorn"), NonFile::Folder, 0));
	}
}


// A damaged save game set aside (a copy under another name, then the original deleted) leaves its
// own name even while another part's store keeps failing (settings behind a folder at their name).
// While the copy itself cannot be written the original stays, and goes once the copy is on the disk.
TEST_F(StandInTest, ASaveSetAsideLeavesItsNameWhileAnotherStoreFails)
{
	TempFolder game;
	const std::string settings = game.native("Application.player.config");
	ASSERT_TRUE(std::filesystem::create_directory(settings));
	StoreWriter::get().store(settings, settings + ".new", { 'v' });
	ASSERT_TRUE(std::filesystem::create_directory(m_folder.native("remote")));
	ASSERT_TRUE(SteamAPI_Init());
	for (const bool copyFails : { false, true })
	{
		SCOPED_TRACE(copyFails ? "the copy cannot be written" : "the copy is written");
		writeFile(m_folder.native("remote/Halvorn"), "damaged");
		const std::string kept = copyFails ? "Halvorn.damaged-2" : "Halvorn.damaged-1";
		switches([&](steam::Switches& s) { s.fileSyncFails = copyFails; });
		ASSERT_TRUE(SteamRemoteStorage()->FileWrite(kept.c_str(), "damaged", 7));
		ASSERT_TRUE(SteamRemoteStorage()->FileDelete("Halvorn"));
		steam::waitForStores();
		EXPECT_FALSE(SteamRemoteStorage()->FileExists("Halvorn"));
		if (copyFails)
		{
			EXPECT_EQ("damaged", readFile(m_folder.native("remote/Halvorn"))) << "the original stays while its copy is not on the disk";
			switches([](steam::Switches& s) { s.fileSyncFails = false; });
			SteamAPI_Shutdown();
		}
		EXPECT_FALSE(std::filesystem::exists(m_folder.native("remote/Halvorn")));
		EXPECT_EQ("damaged", readFile(m_folder.native("remote/" + kept)));
	}
	EXPECT_EQ((std::map<std::string, bool>{ { "Application.player.config", true } }), StoreWriter::get().pendingIn(game.native()));
	std::filesystem::remove(settings);
	EXPECT_TRUE(StoreWriter::get().finish(game.native()));
	EXPECT_EQ("v", readFile(settings));
}

// The listing is one view of the storage: taken again and again while the writer's thread completes
// the stores and removals handed over just before, it shows the newest state, each file with its size.
TEST_F(StandInTest, TheListingIsOneViewWhileStoresComplete)
{
	// Many files, so that reading the folder takes a while: the writer ends stores meanwhile.
	ASSERT_TRUE(std::filesystem::create_directory(m_folder.native("remote")));
	const int32 many = 1000;
	for (int32 i = 0; i < many; ++i)
		writeFile(m_folder.native("remote/file" + std::to_string(i)), "");
	writeFile(m_folder.native("remote/a"), "a");
	ASSERT_TRUE(SteamAPI_Init());
	const auto shows = [&](const char* name, int32 expectedSize) {
		int32 size = -1;
		const char* first = SteamRemoteStorage()->GetFileCount() == many + 1 ? SteamRemoteStorage()->GetFileNameAndSize(0, &size) : nullptr;
		return first && std::string(first) == name && size == expectedSize;
	};
	for (int i = 0; i < 100; ++i)
	{
		SCOPED_TRACE("round " + std::to_string(i));
		ASSERT_TRUE(SteamRemoteStorage()->FileWrite("b", "bb", 2));
		ASSERT_TRUE(SteamRemoteStorage()->FileDelete("a"));
		for (int look = 0; look < 3; ++look)
			ASSERT_TRUE(shows("b", 2));
		ASSERT_TRUE(SteamRemoteStorage()->FileWrite("a", "a", 1));
		ASSERT_TRUE(SteamRemoteStorage()->FileDelete("b"));
		for (int look = 0; look < 3; ++look)
			ASSERT_TRUE(shows("a", 1));
	}
	steam::waitForStores();
	EXPECT_EQ("a", readFile(m_folder.native("remote/a")));
	EXPECT_FALSE(std::filesystem::exists(m_folder.native("remote/b")));
}

// The end of a platform that did not start gives up nothing, not even a failing store below the
// folder its last run used: it stays kept, and is written once it can be.
TEST_F(StandInTest, TheEndOfAFailedStartGivesUpNothing)
{
	ASSERT_TRUE(SteamAPI_Init());
	SteamAPI_Shutdown();
	const std::string settings = m_folder.native("Application.player.config");
	ASSERT_TRUE(std::filesystem::create_directory(settings));
	LogCapture errors;
	StoreWriter::get().store(settings, settings + ".new", { 'v' });
	steam::waitForStores();
	ASSERT_EQ(1u, errors.lines().size());

	switches([](steam::Switches& s) { s.initFails = true; });
	EXPECT_FALSE(SteamAPI_Init());
	SteamAPI_Shutdown();
	SteamAPI_Shutdown();
	EXPECT_EQ(1u, errors.lines().size()) << joined(errors.lines());
	EXPECT_EQ((std::map<std::string, bool>{ { "Application.player.config", true } }), StoreWriter::get().pendingIn(m_folder.native()));

	std::filesystem::remove(settings);
	EXPECT_TRUE(StoreWriter::get().finish(m_folder.native()));
	EXPECT_EQ("v", readFile(settings));
}

// A process ended while it wrote leaves the new files of its stores behind: the next start removes
// them, the account's and the remote files' alike (a link goes, never followed), and leaves alone a
// folder standing at such a name and every other file.
TEST_F(StandInTest, UnfinishedNewFilesAreRemovedAtStart)
{
	ASSERT_TRUE(std::filesystem::create_directory(m_folder.native("remote")));
	writeFile(m_folder.native("account.txt"), "persona\tKept\n");
	writeFile(m_folder.native("outside"), "outside");
	for (const char* unfinished : { "account.txt.new", "account.txt.new-2", "remote/.new-Halvorn", "remote/.new-Halvorn-3" })
		writeFile(m_folder.native(unfinished), "unfinished");
	std::filesystem::create_symlink(m_folder.native("outside"), m_folder.native("remote/.new-Other"));
	ASSERT_TRUE(plantNonFile(m_folder.native("account.txt.new-3"), NonFile::Folder, 0));
	ASSERT_TRUE(plantNonFile(m_folder.native("remote/.new-Folder"), NonFile::Folder, 0));
	for (const char* other : { "account.txt.newer", "notes.txt", "remote/Halvorn" })
		writeFile(m_folder.native(other), "other");

	ASSERT_TRUE(SteamAPI_Init());
	std::set<std::string> entries;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder.native()))
		entries.insert(std::filesystem::relative(entry.path(), m_folder.native()).string());
	EXPECT_EQ((std::set<std::string>{ "account.txt", "account.txt.new-3", "account.txt.new-3/kept", "account.txt.newer", "notes.txt", "outside", "remote",
				  "remote/.new-Folder", "remote/.new-Folder/kept", "remote/Halvorn" }),
		entries);
	EXPECT_EQ("outside", readFile(m_folder.native("outside")));
	EXPECT_STREQ("Kept", SteamFriends()->GetPersonaName());
	EXPECT_EQ(1, SteamRemoteStorage()->GetFileCount());
}

// Another run's store under way holds the store folder's lock (a file in the folder, whatever the
// runs' environments): a start waits for it before it reads the account or removes an unfinished new
// file, says so on the log, and then reads what that run stored.
TEST_F(StandInTest, AStartWaitsForAnotherRunsStoresBeforeItReadsOrCleans)
{
	ASSERT_TRUE(std::filesystem::create_directory(m_folder.native("remote")));
	writeFile(m_folder.native("account.txt"), "persona\tBefore\n");
	writeFile(m_folder.native("remote/.new-Halvorn"), "won");
	FileLock otherRun(m_folder.native("store.lock"));
	ASSERT_TRUE(otherRun.tryTake());

	LogCapture info(log::info);
	std::future<bool> started = std::async(std::launch::async, [] { return SteamAPI_Init(); });
	const bool waits = info.waitFor(L"are being stored by another run of the game; waiting until it is done");
	EXPECT_EQ("won", readFile(m_folder.native("remote/.new-Halvorn"))) << "the start removed a new file another run writes";
	// The other run's stores land: the save takes its name, the account its new state.
	std::filesystem::rename(m_folder.native("remote/.new-Halvorn"), m_folder.native("remote/Halvorn"));
	writeFile(m_folder.native("account.txt"), "persona\tAfter\n");
	otherRun.release();
	ASSERT_EQ(std::future_status::ready, started.wait_for(std::chrono::seconds(60)));
	ASSERT_TRUE(started.get());
	EXPECT_TRUE(waits) << "the start did not say it waits";
	EXPECT_STREQ("After", SteamFriends()->GetPersonaName());
	char saved[8] = {};
	EXPECT_EQ(3, SteamRemoteStorage()->FileRead("Halvorn", saved, sizeof(saved)));
	EXPECT_STREQ("won", saved);
}

// A store takes the store folder's lock only as the writer comes to it: a save waiting behind a store
// of another file holds nothing (a run never keeps this lock while its writer waits for another), and
// the reads at the start let go of it once done.
TEST_F(StandInTest, AStoreTakesTheStoreFoldersLockOnlyAsItIsWritten)
{
	const auto heldByThisRun = [&] {
		FileLock otherRun(m_folder.native("store.lock"));
		return !otherRun.tryTake() && otherRun.heldElsewhere();
	};
	ASSERT_TRUE(SteamAPI_Init());
	EXPECT_FALSE(heldByThisRun());
	{
		// The writer is kept on a store of another file: the save waits behind it, handed over.
		HeldDisk disk;
		StoreWriter::get().store(m_folder.native("gate"), m_folder.native("gate.new"), {}, nullptr, disk.write());
		ASSERT_TRUE(SteamRemoteStorage()->FileWrite("Halvorn", "won", 3));
		EXPECT_FALSE(heldByThisRun());
		disk.answer();
		settle();
	}
	EXPECT_FALSE(heldByThisRun());
	EXPECT_EQ("won", readFile(m_folder.native("remote/Halvorn")));
}

}
}
