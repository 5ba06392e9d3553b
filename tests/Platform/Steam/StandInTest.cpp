#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include "Platform/Steam/StandInTestSupport.h"

namespace korvane::test
{
namespace
{

const CSteamID Other1(1001, 1, k_EUniversePublic, k_EAccountTypeIndividual);
const CSteamID Other2(1002, 1, k_EUniversePublic, k_EAccountTypeIndividual);

TEST_F(StandInTest, AnswersArriveOnlyWhenCallbacksRun)
{
	steam::defineStat("stat_1", 1.5f);
	ASSERT_TRUE(SteamAPI_Init());
	CallbackRecorder<UserStatsReceived_t> received;

	switches([](steam::Switches& s) { s.answerDelay = 2; });
	ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
	float value = 0.0f;
	EXPECT_FALSE(SteamUserStats()->GetStat("stat_1", &value));

	// A delay of two runs: the third run delivers.
	settle();
	settle();
	EXPECT_TRUE(received.answers.empty());
	settle();
	ASSERT_EQ(1u, received.answers.size());
	EXPECT_EQ(k_EResultOK, received.answers[0].m_eResult);
	EXPECT_EQ(steam::getUserId(), received.answers[0].m_steamIDUser);
	ASSERT_TRUE(SteamUserStats()->GetStat("stat_1", &value));
	EXPECT_EQ(1.5f, value);
}

TEST_F(StandInTest, StatsAreKnownByNameAndPersistOnlyWhenStored)
{
	steam::defineStat("stat_1", 0.0f);
	steam::defineAchievement("ACHIEVEMENT_REPLAY", false);
	ASSERT_TRUE(SteamAPI_Init());
	CallbackRecorder<UserStatsStored_t> stored;
	CallbackRecorder<UserAchievementStored_t> achieved;

	EXPECT_FALSE(SteamUserStats()->SetStat("stat_1", 2.0f)) << "before the statistics arrived";
	ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
	settle();
	EXPECT_TRUE(SteamUserStats()->SetStat("stat_1", 2.5f));
	EXPECT_FALSE(SteamUserStats()->SetStat("stat_unknown", 1.0f));
	EXPECT_TRUE(SteamUserStats()->SetAchievement("ACHIEVEMENT_REPLAY"));
	EXPECT_FALSE(SteamUserStats()->SetAchievement("ACHIEVEMENT_UNKNOWN"));

	// Nothing is written before the store.
	EXPECT_EQ(std::string::npos, readFile(m_folder.native("account.txt")).find("stat\tstat_1\t2.5\n"));
	ASSERT_TRUE(SteamUserStats()->StoreStats());
	EXPECT_TRUE(stored.answers.empty());
	settle();
	ASSERT_EQ(1u, stored.answers.size());
	EXPECT_EQ(k_EResultOK, stored.answers[0].m_eResult);
	ASSERT_EQ(1u, achieved.answers.size());
	EXPECT_STREQ("ACHIEVEMENT_REPLAY", achieved.answers[0].m_rgchAchievementName);

	const std::string account = readFile(m_folder.native("account.txt"));
	EXPECT_NE(std::string::npos, account.find("stat\tstat_1\t2.5\n"));
	EXPECT_NE(std::string::npos, account.find("achievement\tACHIEVEMENT_REPLAY\t1\n"));

	// A new run reads the store back.
	SteamAPI_Shutdown();
	ASSERT_TRUE(SteamAPI_Init());
	ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
	settle();
	float value = 0.0f;
	bool done = false;
	ASSERT_TRUE(SteamUserStats()->GetStat("stat_1", &value));
	EXPECT_EQ(2.5f, value);
	ASSERT_TRUE(SteamUserStats()->GetAchievement("ACHIEVEMENT_REPLAY", &done));
	EXPECT_TRUE(done);
}

// A new account knows what the game declares, as the real service knows the game's own
// configuration: the declared names are recorded, undeclared ones still refused.
TEST_F(StandInTest, NewAccountRecordsTheNamesTheGameDeclares)
{
	std::ofstream(appFile()) << "stat\tstat_1\t0\n"
								"stat\tstat_2\t3.5\n"
								"achievement\tACHIEVEMENT_SCORE_100\t0\n"
								// Declared as reached: a declaration only names it, the account starts without it.
								"achievement\tACHIEVEMENT_PIXELATE\t1\n"
								"stat\tdamaged\n"
								"achievement\tACHIEVEMENT_DAMAGED\t7\n";
	ASSERT_TRUE(SteamAPI_Init());
	CallbackRecorder<UserStatsStored_t> stored;
	CallbackRecorder<UserAchievementStored_t> achieved;
	ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
	settle();

	float value = 0.0f;
	bool done = true;
	ASSERT_TRUE(SteamUserStats()->GetStat("stat_2", &value));
	EXPECT_EQ(3.5f, value);
	ASSERT_TRUE(SteamUserStats()->GetAchievement("ACHIEVEMENT_PIXELATE", &done));
	EXPECT_FALSE(done);
	EXPECT_TRUE(SteamUserStats()->SetStat("stat_1", 4.0f));
	EXPECT_TRUE(SteamUserStats()->SetAchievement("ACHIEVEMENT_SCORE_100"));
	EXPECT_FALSE(SteamUserStats()->SetAchievement("ACHIEVEMENT_DAMAGED"));
	EXPECT_FALSE(SteamUserStats()->SetAchievement("ACHIEVEMENT_UNKNOWN"));
	EXPECT_FALSE(SteamUserStats()->SetStat("damaged", 1.0f));
	ASSERT_TRUE(SteamUserStats()->StoreStats());
	settle();
	ASSERT_EQ(1u, stored.answers.size());
	EXPECT_EQ(k_EResultOK, stored.answers[0].m_eResult);
	ASSERT_EQ(1u, achieved.answers.size());
	EXPECT_STREQ("ACHIEVEMENT_SCORE_100", achieved.answers[0].m_rgchAchievementName);
	const std::string account = readFile(m_folder.native("account.txt"));
	EXPECT_NE(std::string::npos, account.find("achievement\tACHIEVEMENT_SCORE_100\t1\n")) << account;
	EXPECT_NE(std::string::npos, account.find("stat\tstat_1\t4\n")) << account;

	// What the account holds wins over the start values at the next run.
	SteamAPI_Shutdown();
	ASSERT_TRUE(SteamAPI_Init());
	ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
	settle();
	ASSERT_TRUE(SteamUserStats()->GetStat("stat_1", &value));
	EXPECT_EQ(4.0f, value);
	ASSERT_TRUE(SteamUserStats()->GetAchievement("ACHIEVEMENT_SCORE_100", &done));
	EXPECT_TRUE(done);
}

// The failure switches hold for declared names as for listed ones; without a declaration file a new
// account knows nothing.
TEST_F(StandInTest, DeclaredNamesFollowTheSwitchesAndAMissingDeclarationDeclaresNothing)
{
	std::ofstream(appFile()) << "achievement\tACHIEVEMENT_SCORE_100\t0\n";
	switches([](steam::Switches& s) { s.statsReceivedResult = k_EResultFail; });
	ASSERT_TRUE(SteamAPI_Init());
	ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
	settle();
	EXPECT_FALSE(SteamUserStats()->SetAchievement("ACHIEVEMENT_SCORE_100")) << "no statistics arrived";

	switches([](steam::Switches& s) { s.statsReceivedResult = k_EResultOK; s.storeStatsRefused = true; });
	ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
	settle();
	EXPECT_TRUE(SteamUserStats()->SetAchievement("ACHIEVEMENT_SCORE_100"));
	EXPECT_FALSE(SteamUserStats()->StoreStats());
	EXPECT_EQ(std::string::npos, readFile(m_folder.native("account.txt")).find("ACHIEVEMENT_SCORE_100\t1"));
	SteamAPI_Shutdown();

	std::filesystem::remove(appFile());
	std::filesystem::remove(m_folder.native("account.txt"));
	switches([](steam::Switches& s) { s.storeStatsRefused = false; });
	ASSERT_TRUE(SteamAPI_Init());
	ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
	settle();
	EXPECT_FALSE(SteamUserStats()->SetAchievement("ACHIEVEMENT_SCORE_100"));
}

TEST_F(StandInTest, FailedStoreKeepsNothing)
{
	steam::defineStat("stat_1", 1.0f);
	ASSERT_TRUE(SteamAPI_Init());
	CallbackRecorder<UserStatsStored_t> stored;
	ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
	settle();
	ASSERT_TRUE(SteamUserStats()->SetStat("stat_1", 9.0f));

	switches([](steam::Switches& s) { s.statsStoredResult = k_EResultTimeout; });
	ASSERT_TRUE(SteamUserStats()->StoreStats());
	settle();
	ASSERT_EQ(1u, stored.answers.size());
	EXPECT_EQ(k_EResultTimeout, stored.answers[0].m_eResult);
	EXPECT_NE(std::string::npos, readFile(m_folder.native("account.txt")).find("stat\tstat_1\t1\n"));

	switches([](steam::Switches& s) { s.storeStatsRefused = true; });
	EXPECT_FALSE(SteamUserStats()->StoreStats());
	switches([](steam::Switches& s) { s.storeStatsRefused = false; s.loggedOff = true; });
	EXPECT_FALSE(SteamUser()->BLoggedOn());
	EXPECT_FALSE(SteamUserStats()->StoreStats());
}

TEST_F(StandInTest, LeaderboardRanksFollowTheSortMethod)
{
	// Descending: 500 and 300 by others; the user's 400 ranks 2nd, then 600 ranks 1st.
	steam::setLeaderboardEntry("LB_TOTAL_SCORE", Other1, 500);
	steam::setLeaderboardEntry("LB_TOTAL_SCORE", Other2, 300);
	ASSERT_TRUE(SteamAPI_Init());

	CallResultRecorder<LeaderboardFindResult_t> found;
	found.wait(SteamUserStats()->FindOrCreateLeaderboard("LB_TOTAL_SCORE", k_ELeaderboardSortMethodDescending, k_ELeaderboardDisplayTypeNumeric));
	ASSERT_TRUE(found.active());
	settle();
	ASSERT_EQ(1u, found.answers.size());
	EXPECT_FALSE(found.active()) << "a call result is answered once";
	const SteamLeaderboard_t board = found.answers[0].m_hSteamLeaderboard;
	ASSERT_NE(0u, board);
	EXPECT_STREQ("LB_TOTAL_SCORE", SteamUserStats()->GetLeaderboardName(board));

	CallResultRecorder<LeaderboardScoresDownloaded_t> downloaded;
	downloaded.wait(SteamUserStats()->DownloadLeaderboardEntries(board, k_ELeaderboardDataRequestGlobalAroundUser, 0, 0));
	settle();
	ASSERT_EQ(1u, downloaded.answers.size());
	EXPECT_EQ(0, downloaded.answers[0].m_cEntryCount) << "no entry of the user yet";

	struct Case
	{
		int32 score;
		int32 rank;
	};
	for (const Case c : { Case{ 400, 2 }, Case{ 600, 1 }, Case{ 100, 3 } })
	{
		CallResultRecorder<LeaderboardScoreUploaded_t> uploaded;
		uploaded.wait(SteamUserStats()->UploadLeaderboardScore(board, k_ELeaderboardUploadScoreMethodForceUpdate, c.score, nullptr, 0));
		settle();
		ASSERT_EQ(1u, uploaded.answers.size());
		EXPECT_EQ(1, uploaded.answers[0].m_bSuccess);
		EXPECT_EQ(c.score, uploaded.answers[0].m_nScore);
		EXPECT_EQ(c.rank, uploaded.answers[0].m_nGlobalRankNew) << c.score;
	}

	downloaded.answers.clear();
	downloaded.wait(SteamUserStats()->DownloadLeaderboardEntries(board, k_ELeaderboardDataRequestGlobal, 1, 10));
	settle();
	ASSERT_EQ(1u, downloaded.answers.size());
	ASSERT_EQ(3, downloaded.answers[0].m_cEntryCount);
	const int32 expected[] = { 500, 300, 100 };
	for (int i = 0; i < 3; ++i)
	{
		LeaderboardEntry_t entry{};
		ASSERT_TRUE(SteamUserStats()->GetDownloadedLeaderboardEntry(downloaded.answers[0].m_hSteamLeaderboardEntries, i, &entry, nullptr, 0));
		EXPECT_EQ(i + 1, entry.m_nGlobalRank);
		EXPECT_EQ(expected[i], entry.m_nScore);
	}
}

TEST_F(StandInTest, LeaderboardSwitches)
{
	ASSERT_TRUE(SteamAPI_Init());
	switches([](steam::Switches& s) { s.findCallRefused = true; });
	EXPECT_EQ(k_uAPICallInvalid, SteamUserStats()->FindOrCreateLeaderboard("LB_A", k_ELeaderboardSortMethodDescending, k_ELeaderboardDisplayTypeNumeric));

	switches([](steam::Switches& s) { s.findCallRefused = false; s.boardsNotFound = { "LB_A" }; });
	CallResultRecorder<LeaderboardFindResult_t> found;
	found.wait(SteamUserStats()->FindOrCreateLeaderboard("LB_A", k_ELeaderboardSortMethodDescending, k_ELeaderboardDisplayTypeNumeric));
	settle();
	ASSERT_EQ(1u, found.answers.size());
	EXPECT_EQ(0u, found.answers[0].m_hSteamLeaderboard);

	found.answers.clear();
	found.wait(SteamUserStats()->FindOrCreateLeaderboard("LB_B", k_ELeaderboardSortMethodDescending, k_ELeaderboardDisplayTypeNumeric));
	settle();
	ASSERT_EQ(1u, found.answers.size());
	const SteamLeaderboard_t board = found.answers[0].m_hSteamLeaderboard;
	ASSERT_NE(0u, board);

	switches([](steam::Switches& s) { s.downloadCallRefused = true; s.uploadCallRefused = true; });
	EXPECT_EQ(k_uAPICallInvalid, SteamUserStats()->DownloadLeaderboardEntries(board, k_ELeaderboardDataRequestGlobalAroundUser, 0, 0));
	EXPECT_EQ(k_uAPICallInvalid, SteamUserStats()->UploadLeaderboardScore(board, k_ELeaderboardUploadScoreMethodForceUpdate, 5, nullptr, 0));

	switches([](steam::Switches& s) { s.downloadCallRefused = false; s.uploadCallRefused = false; s.uploadFails = true; });
	CallResultRecorder<LeaderboardScoreUploaded_t> uploaded;
	uploaded.wait(SteamUserStats()->UploadLeaderboardScore(board, k_ELeaderboardUploadScoreMethodForceUpdate, 5, nullptr, 0));
	settle();
	ASSERT_EQ(1u, uploaded.answers.size());
	EXPECT_EQ(0, uploaded.answers[0].m_bSuccess);
	EXPECT_EQ(std::string::npos, readFile(m_folder.native("account.txt")).find("entry\t"));
}

TEST_F(StandInTest, WhatCannotBeWrittenIsAnsweredAsFailed)
{
	steam::defineStat("stat_1", 1.0f);
	steam::setLeaderboardEntry("LB_A", Other1, 10);
	ASSERT_TRUE(SteamAPI_Init());
	CallbackRecorder<UserStatsStored_t> stored;
	ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
	settle();
	ASSERT_TRUE(SteamUserStats()->SetStat("stat_1", 4.0f));

	// A folder in the account file's place, which a new file cannot replace: no write of the account succeeds.
	ASSERT_TRUE(std::filesystem::remove(m_folder.native("account.txt")));
	ASSERT_TRUE(std::filesystem::create_directory(m_folder.native("account.txt")));
	writeFile(m_folder.native("account.txt/keep"), "x");
	ASSERT_TRUE(SteamUserStats()->StoreStats());
	settle();
	ASSERT_EQ(1u, stored.answers.size());
	EXPECT_NE(k_EResultOK, stored.answers[0].m_eResult);

	CallResultRecorder<LeaderboardFindResult_t> found;
	found.wait(SteamUserStats()->FindOrCreateLeaderboard("LB_A", k_ELeaderboardSortMethodDescending, k_ELeaderboardDisplayTypeNumeric));
	settle();
	ASSERT_EQ(1u, found.answers.size());
	CallResultRecorder<LeaderboardScoreUploaded_t> uploaded;
	uploaded.wait(SteamUserStats()->UploadLeaderboardScore(found.answers[0].m_hSteamLeaderboard, k_ELeaderboardUploadScoreMethodForceUpdate, 20, nullptr, 0));
	settle();
	ASSERT_EQ(1u, uploaded.answers.size());
	EXPECT_EQ(0, uploaded.answers[0].m_bSuccess);
	EXPECT_EQ(0, uploaded.answers[0].m_nGlobalRankNew) << "the entry was taken back";

	// Once the account can be written again, both go through.
	std::filesystem::remove_all(m_folder.native("account.txt"));
	ASSERT_TRUE(SteamUserStats()->StoreStats());
	uploaded.answers.clear();
	uploaded.wait(SteamUserStats()->UploadLeaderboardScore(found.answers[0].m_hSteamLeaderboard, k_ELeaderboardUploadScoreMethodForceUpdate, 20, nullptr, 0));
	settle();
	ASSERT_EQ(2u, stored.answers.size());
	EXPECT_EQ(k_EResultOK, stored.answers[1].m_eResult);
	ASSERT_EQ(1u, uploaded.answers.size());
	EXPECT_EQ(1, uploaded.answers[0].m_nGlobalRankNew);
	const std::string account = readFile(m_folder.native("account.txt"));
	EXPECT_NE(std::string::npos, account.find("stat\tstat_1\t4\n"));
	EXPECT_NE(std::string::npos, account.find("\t20\n"));
}

TEST_F(StandInTest, CancelledCallResultIsNotRun)
{
	ASSERT_TRUE(SteamAPI_Init());
	CallResultRecorder<LeaderboardFindResult_t> found;
	found.wait(SteamUserStats()->FindOrCreateLeaderboard("LB_A", k_ELeaderboardSortMethodDescending, k_ELeaderboardDisplayTypeNumeric));
	{
		// Destroyed before the answer: it unregisters itself and nothing runs on it.
		CallResultRecorder<LeaderboardFindResult_t> gone;
		gone.wait(SteamUserStats()->FindOrCreateLeaderboard("LB_B", k_ELeaderboardSortMethodDescending, k_ELeaderboardDisplayTypeNumeric));
	}
	settle();
	EXPECT_EQ(1u, found.answers.size());
}

// A request's answer is kept until its call result is registered: a run of the callbacks on
// another thread between the request and the registration does not lose it.
TEST_F(StandInTest, AnswerWaitsForItsCallResult)
{
	ASSERT_TRUE(SteamAPI_Init());
	switches([](steam::Switches& s) { s.answerDelay = 1; });
	const SteamAPICall_t call = SteamUserStats()->FindOrCreateLeaderboard("LB_A", k_ELeaderboardSortMethodDescending, k_ELeaderboardDisplayTypeNumeric);
	ASSERT_NE(k_uAPICallInvalid, call);
	settle();
	settle();
	settle();
	CallResultRecorder<LeaderboardFindResult_t> found;
	found.wait(call);
	settle();
	ASSERT_EQ(1u, found.answers.size());
	EXPECT_NE(0u, found.answers[0].m_hSteamLeaderboard);
	EXPECT_FALSE(found.active());

	// Given up before it came: nobody gets it.
	CallResultRecorder<LeaderboardFindResult_t> first;
	CallResultRecorder<LeaderboardFindResult_t> second;
	const SteamAPICall_t dropped = SteamUserStats()->FindOrCreateLeaderboard("LB_B", k_ELeaderboardSortMethodDescending, k_ELeaderboardDisplayTypeNumeric);
	first.wait(dropped);
	first.wait(k_uAPICallInvalid);
	second.wait(dropped);
	settle();
	settle();
	EXPECT_TRUE(first.answers.empty());
	EXPECT_TRUE(second.answers.empty());
}

TEST_F(StandInTest, RemoteStorageKeepsNamesInsideItsFolder)
{
	ASSERT_TRUE(SteamAPI_Init());
	const char* names[] = { "Halvorn", "../escape", "a/b", ".hidden", "sp ace%" };
	for (const char* name : names)
		ASSERT_TRUE(SteamRemoteStorage()->FileWrite(name, name, int32(std::strlen(name)))) << name;
	steam::waitForStores();

	EXPECT_FALSE(std::filesystem::exists(m_folder.native("escape")));
	size_t files = 0;
	for (const auto& entry : std::filesystem::directory_iterator(m_folder.native("remote")))
	{
		EXPECT_TRUE(entry.is_regular_file()) << entry.path();
		++files;
	}
	EXPECT_EQ(5u, files);

	// Listed in byte order: '.' 0x2E < 'H' 0x48 < 'a' 0x61 < 's' 0x73.
	const char* sorted[] = { "../escape", ".hidden", "Halvorn", "a/b", "sp ace%" };
	ASSERT_EQ(5, SteamRemoteStorage()->GetFileCount());
	for (int i = 0; i < 5; ++i)
	{
		int32 size = 0;
		const char* name = SteamRemoteStorage()->GetFileNameAndSize(i, &size);
		ASSERT_NE(nullptr, name);
		EXPECT_STREQ(sorted[i], name);
		EXPECT_EQ(int32(std::strlen(sorted[i])), size);
		char buffer[32] = {};
		EXPECT_EQ(size, SteamRemoteStorage()->FileRead(name, buffer, sizeof(buffer)));
		EXPECT_STREQ(sorted[i], buffer);
	}
	EXPECT_EQ(nullptr, SteamRemoteStorage()->GetFileNameAndSize(5, nullptr));

	switches([](steam::Switches& s) { s.fileWriteFails = true; });
	EXPECT_FALSE(SteamRemoteStorage()->FileWrite("Halvorn", "new", 3));
	EXPECT_EQ(7, SteamRemoteStorage()->GetFileSize("Halvorn"));
	EXPECT_EQ(0, SteamRemoteStorage()->GetFileSize("missing"));
}

// Nothing the platform stores is written through a link: not one planted at a write's new file
// (left there before start-up or after it), nor one at the stored file's or the account's name.
TEST_F(StandInTest, StoredFilesAreNeverWrittenThroughLinks)
{
	steam::defineStat("stat_1", 1.0f);
	writeFile(m_folder.native("elsewhere"), "kept");
	ASSERT_TRUE(std::filesystem::create_directory(m_folder.native("remote")));
	std::filesystem::create_symlink(m_folder.native("planted-early"), m_folder.native("remote/.new-Halvorn"));
	ASSERT_TRUE(SteamAPI_Init());
	EXPECT_FALSE(std::filesystem::is_symlink(m_folder.native("remote/.new-Halvorn"))) << "an unfinished write's name is cleared at start-up";

	struct Case
	{
		const char* what;
		const char* link;
		const char* destination;
	};
	const Case cases[] = {
		{ "dangling link at the new file", "remote/.new-Halvorn", "planted" },
		{ "link to a file at the new file", "remote/.new-Halvorn", "elsewhere" },
		{ "link at the stored file", "remote/Halvorn", "elsewhere" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		std::filesystem::remove(m_folder.native("remote/Halvorn"));
		std::filesystem::remove(m_folder.native(c.link));
		std::filesystem::create_symlink(m_folder.native(c.destination), m_folder.native(c.link));
		ASSERT_TRUE(SteamRemoteStorage()->FileWrite("Halvorn", "saved", 5));
		steam::waitForStores();
		EXPECT_FALSE(std::filesystem::is_symlink(m_folder.native("remote/Halvorn")));
		EXPECT_EQ("saved", readFile(m_folder.native("remote/Halvorn")));
		EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(m_folder.native("remote/.new-Halvorn"))));
		EXPECT_FALSE(std::filesystem::exists(m_folder.native("planted")));
		EXPECT_EQ("kept", readFile(m_folder.native("elsewhere")));
	}
	ASSERT_EQ(1, SteamRemoteStorage()->GetFileCount());

	// Statistics, achievements and leaderboards go to the account file the same way.
	CallbackRecorder<UserStatsStored_t> stored;
	ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
	settle();
	ASSERT_TRUE(SteamUserStats()->SetStat("stat_1", 2.0f));
	std::filesystem::create_symlink(m_folder.native("planted"), m_folder.native("account.txt.new"));
	ASSERT_TRUE(SteamUserStats()->StoreStats());
	settle();
	ASSERT_EQ(1u, stored.answers.size());
	EXPECT_EQ(k_EResultOK, stored.answers[0].m_eResult);
	EXPECT_FALSE(std::filesystem::exists(m_folder.native("planted")));
	EXPECT_NE(std::string::npos, readFile(m_folder.native("account.txt")).find("stat\tstat_1\t2\n"));

	std::filesystem::rename(m_folder.native("account.txt"), m_folder.native("account-real.txt"));
	std::filesystem::create_symlink(m_folder.native("elsewhere"), m_folder.native("account.txt"));
	CallResultRecorder<LeaderboardFindResult_t> found;
	found.wait(SteamUserStats()->FindOrCreateLeaderboard("LB_A", k_ELeaderboardSortMethodDescending, k_ELeaderboardDisplayTypeNumeric));
	settle();
	ASSERT_EQ(1u, found.answers.size());
	EXPECT_EQ("kept", readFile(m_folder.native("elsewhere")));
	EXPECT_FALSE(std::filesystem::is_symlink(m_folder.native("account.txt")));
	EXPECT_NE(std::string::npos, readFile(m_folder.native("account.txt")).find("board\tLB_A\t"));
}

// The declarations come from the game's folder, else from beside the program; never from the
// folder the game was started in.
TEST_F(StandInTest, DeclarationsComeFromTheGameFolderElseBesideTheProgram)
{
	steam::setAppFile("");
	const std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
	TempFolder game;
	ASSERT_TRUE(game.valid());
	steam::setGameFolder(game.native());
	EXPECT_EQ(program + "/steam_app.txt", steam::getAppFile()) << "none in the game folder";

	writeFile(game.native("steam_app.txt"), "achievement\tACHIEVEMENT_SCORE_100\t0\n");
	EXPECT_EQ(game.native("steam_app.txt"), steam::getAppFile());
	TempFolder elsewhere;
	ASSERT_TRUE(elsewhere.valid());
	writeFile(elsewhere.native("steam_app.txt"), "achievement\tACHIEVEMENT_OTHER\t0\n");
	const std::filesystem::path started = std::filesystem::current_path();
	std::filesystem::current_path(elsewhere.native());
	const bool initialised = SteamAPI_Init();
	std::filesystem::current_path(started);
	ASSERT_TRUE(initialised);
	ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
	settle();
	EXPECT_TRUE(SteamUserStats()->SetAchievement("ACHIEVEMENT_SCORE_100"));
	EXPECT_FALSE(SteamUserStats()->SetAchievement("ACHIEVEMENT_OTHER"));

	steam::setGameFolder("");
	EXPECT_EQ(program + "/steam_app.txt", steam::getAppFile());
	steam::setAppFile(appFile());
	EXPECT_EQ(appFile(), steam::getAppFile());
}

TEST_F(StandInTest, InitialisationAndLanguageSwitches)
{
	switches([](steam::Switches& s) { s.initFails = true; });
	EXPECT_FALSE(SteamAPI_Init());
	EXPECT_FALSE(SteamUser()->BLoggedOn());
	EXPECT_EQ(nullptr, SteamApps()->GetCurrentGameLanguage());
	EXPECT_FALSE(SteamRemoteStorage()->FileWrite("x", "x", 1));

	switches([](steam::Switches& s) { s.initFails = false; s.gameLanguage = "swedish"; });
	ASSERT_TRUE(SteamAPI_Init());
	EXPECT_TRUE(SteamUser()->BLoggedOn());
	EXPECT_STREQ("swedish", SteamApps()->GetCurrentGameLanguage());
	switches([](steam::Switches& s) { s.noGameLanguage = true; });
	EXPECT_EQ(nullptr, SteamApps()->GetCurrentGameLanguage());
}

TEST_F(StandInTest, FriendsAndPersona)
{
	steam::setPersonaName("Ada");
	steam::addFriend(Other1, "Bob");
	ASSERT_TRUE(SteamAPI_Init());
	EXPECT_STREQ("Ada", SteamFriends()->GetPersonaName());
	ASSERT_EQ(1, SteamFriends()->GetFriendCount(k_EFriendFlagImmediate));
	EXPECT_EQ(Other1, SteamFriends()->GetFriendByIndex(0, k_EFriendFlagImmediate));
	EXPECT_FALSE(SteamFriends()->GetFriendByIndex(1, k_EFriendFlagImmediate).IsValid());
	EXPECT_STREQ("Bob", SteamFriends()->GetFriendPersonaName(Other1));
}

TEST(SteamIdTest, ValidityRule)
{
	struct Case
	{
		CSteamID id;
		bool valid;
	};
	const Case cases[] = {
		{ CSteamID(7, 1, k_EUniversePublic, k_EAccountTypeIndividual), true },
		{ CSteamID(0, 1, k_EUniversePublic, k_EAccountTypeIndividual), false },
		{ CSteamID(7, 0, k_EUniversePublic, k_EAccountTypeIndividual), false },
		{ CSteamID(7, 0, k_EUniversePublic, k_EAccountTypeClan), true },
		{ CSteamID(7, 1, k_EUniversePublic, k_EAccountTypeClan), false },
		{ CSteamID(7, 5, EUniverse(5), EAccountType(10)), true },
		{ CSteamID(7, 1, EUniverse(6), k_EAccountTypeIndividual), false },
		{ CSteamID(7, 1, k_EUniverseInvalid, k_EAccountTypeIndividual), false },
		{ CSteamID(7, 1, k_EUniversePublic, EAccountType(11)), false },
		{ CSteamID(7, 1, k_EUniversePublic, k_EAccountTypeInvalid), false },
		// Individual account 7, instance 1, public universe, as the platform packs it.
		{ CSteamID(0x0110000100000007ull), true },
		{ CSteamID(), false }
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.valid, c.id.IsValid()) << std::hex << c.id.ConvertToUint64();
}

TEST(StoreFolderTest, ChosenFromTheEnvironment)
{
	struct Variables
	{
		const char* korvane;
		const char* xdg;
		const char* home;
		const char* expected;
	};
	const Variables cases[] = {
		{ "/s/steam", "/x", "/h", "/s/steam" },
		{ nullptr, "/x", "/h", "/x/korvane/steam" },
		{ nullptr, "relative", "/h", "/h/.local/share/korvane/steam" },
		{ nullptr, nullptr, "/h", "/h/.local/share/korvane/steam" }
	};
	const char* names[] = { "KORVANE_STEAM_HOME", "XDG_DATA_HOME", "HOME" };
	std::string saved[3];
	bool had[3];
	for (int i = 0; i < 3; ++i)
	{
		const char* value = std::getenv(names[i]);
		had[i] = value != nullptr;
		saved[i] = value ? value : "";
	}
	for (const Variables& c : cases)
	{
		const char* values[] = { c.korvane, c.xdg, c.home };
		for (int i = 0; i < 3; ++i)
		{
			if (values[i])
				::setenv(names[i], values[i], 1);
			else
				::unsetenv(names[i]);
		}
		EXPECT_EQ(c.expected, steam::getStoreFolder());
	}
	steam::setStoreFolder("/given");
	EXPECT_EQ("/given", steam::getStoreFolder());
	steam::setStoreFolder("");
	for (int i = 0; i < 3; ++i)
	{
		if (had[i])
			::setenv(names[i], saved[i].c_str(), 1);
		else
			::unsetenv(names[i]);
	}
}

}
}
