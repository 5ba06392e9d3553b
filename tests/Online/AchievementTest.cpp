/*
 * Tests how a session's achievements and statistics reach the platform: a change is kept at first,
 * goes out in a store at the next update, and is tried again if that fails. frames runs the
 * updates, and the first of them brings the statistics that changes depend on. account shows what
 * the platform has stored, switches makes its calls refuse or fail, and captured log lines count
 * the stores and failures.
 */
#include "Online/OnlineTestSupport.h"

namespace korvane::test
{
namespace
{

// Logged when the platform confirms a store, so counting this line counts the stores that worked.
const std::wstring Stored = L"Steam session event; user stats stored";

using AchievementTest = SessionTest;

TEST_F(AchievementTest, NothingBeforeTheStatisticsArrive)
{
	LogCapture errors;
	EXPECT_FALSE(m_session->rewardAchievement(L"ACHIEVEMENT_REPLAY"));
	EXPECT_FALSE(m_session->withdrawAchievement(L"ACHIEVEMENT_REPLAY"));
	EXPECT_FALSE(m_session->setStatValue(L"stat_1", 1.0f));
	float value = -1.0f;
	EXPECT_FALSE(m_session->getStatValue(L"stat_1", value));
	// A failed read leaves the caller's variable as it was.
	EXPECT_EQ(-1.0f, value);
	const std::vector<std::wstring> expected = {
		L"Unable to reward achievement \"ACHIEVEMENT_REPLAY\"; no stats received yet",
		L"Unable to withdraw achievement \"ACHIEVEMENT_REPLAY\"; no stats received yet"
	};
	// Only the achievement calls log a refusal; the two statistic calls just return false.
	EXPECT_EQ(expected, errors.lines());

	// Nothing was queued for later either.
	frames(3);
	EXPECT_NE(std::string::npos, account().find("achievement\tACHIEVEMENT_REPLAY\t0\n"));
}

TEST_F(AchievementTest, ChangesGoOutInOneStoreAtTheNextUpdate)
{
	frames(1);
	ASSERT_TRUE(m_session->rewardAchievement(L"ACHIEVEMENT_REPLAY"));
	ASSERT_TRUE(m_session->setStatValue(L"stat_1", 42.5f));
	float value = 0.0f;
	ASSERT_TRUE(m_session->getStatValue(L"stat_1", value));
	// The new value can be read back before it has been stored.
	EXPECT_EQ(42.5f, value);

	LogCapture debug(log::debug);
	frames(1);
	// Two changes, an achievement and a statistic, share one store.
	EXPECT_EQ(1u, count(debug.lines(), Stored));
	EXPECT_EQ(1u, count(debug.lines(), L"Steam session event; achievement stored"));
	const std::string stored = account();
	EXPECT_NE(std::string::npos, stored.find("achievement\tACHIEVEMENT_REPLAY\t1\n"));
	EXPECT_NE(std::string::npos, stored.find("stat\tstat_1\t42.5\n"));

	frames(2);
	EXPECT_EQ(1u, count(debug.lines(), Stored)) << "nothing changed since";

	ASSERT_TRUE(m_session->withdrawAchievement(L"ACHIEVEMENT_REPLAY"));
	frames(1);
	// The capture has run since the first store, so the count is a total: one store from before
	// and one for the withdrawal.
	EXPECT_EQ(2u, count(debug.lines(), Stored));
	EXPECT_NE(std::string::npos, account().find("achievement\tACHIEVEMENT_REPLAY\t0\n"));
}

TEST_F(AchievementTest, UnknownKeysAreRefused)
{
	frames(1);
	LogCapture errors;
	LogCapture debug(log::debug);
	EXPECT_FALSE(m_session->rewardAchievement(L"ACHIEVEMENT_NONE"));
	EXPECT_FALSE(m_session->withdrawAchievement(L"ACHIEVEMENT_NONE"));
	EXPECT_FALSE(m_session->setStatValue(L"stat_9", 1.0f));
	float value = -1.0f;
	EXPECT_FALSE(m_session->getStatValue(L"stat_9", value));
	const std::vector<std::wstring> expected = {
		L"Unable to reward achievement \"ACHIEVEMENT_NONE\"; SetAchievement failed",
		L"Unable to withdraw achievement \"ACHIEVEMENT_NONE\"; ClearAchievement failed"
	};
	EXPECT_EQ(expected, errors.lines());
	// Refusals leave nothing to store.
	frames(2);
	EXPECT_EQ(0u, count(debug.lines(), Stored));
}

TEST_F(AchievementTest, RefusedStoreIsTriedAgain)
{
	frames(1);
	// Here the store call itself is refused; further down the user is logged off. The value has to
	// survive both and stay 0 in the account meanwhile.
	switches([](steam::Switches& s) { s.storeStatsRefused = true; });
	ASSERT_TRUE(m_session->setStatValue(L"stat_1", 7.0f));
	frames(3);
	EXPECT_NE(std::string::npos, account().find("stat\tstat_1\t0\n"));

	switches([](steam::Switches& s) { s.storeStatsRefused = false; s.loggedOff = true; });
	frames(2);
	EXPECT_NE(std::string::npos, account().find("stat\tstat_1\t0\n"));

	switches([](steam::Switches& s) { s.loggedOff = false; });
	// One update is enough after five without a store. Unlike stores that are answered with a
	// failure, refused calls do not lengthen the wait.
	frames(1);
	EXPECT_NE(std::string::npos, account().find("stat\tstat_1\t7\n"));
}

TEST_F(AchievementTest, FailedStoreMarksTheChangesForTheNextStore)
{
	frames(1);
	ASSERT_TRUE(m_session->rewardAchievement(L"ACHIEVEMENT_PIXELATE"));
	// The store call is accepted this time and the failure comes with its answer. The 2 in the
	// expected line is the value of k_EResultFail.
	switches([](steam::Switches& s) { s.statsStoredResult = k_EResultFail; });
	{
		LogCapture errors;
		frames(1);
		EXPECT_EQ(std::vector<std::wstring>{ L"Steam session event; failure storing stats (m_eResult = 2)" }, errors.lines());
	}
	EXPECT_NE(std::string::npos, account().find("achievement\tACHIEVEMENT_PIXELATE\t0\n"));

	// No new change: the failed one goes out again by itself.
	switches([](steam::Switches& s) { s.statsStoredResult = k_EResultOK; });
	LogCapture debug(log::debug);
	frames(1);
	EXPECT_EQ(1u, count(debug.lines(), Stored));
	EXPECT_NE(std::string::npos, account().find("achievement\tACHIEVEMENT_PIXELATE\t1\n"));
	// A failure that has been made good does not stop the session from taking new changes.
	EXPECT_TRUE(m_session->rewardAchievement(L"ACHIEVEMENT_REPLAY"));
}

TEST_F(AchievementTest, AStoreThatGoesOnFailingIsTriedEverLessOften)
{
	frames(1);
	ASSERT_TRUE(m_session->rewardAchievement(L"ACHIEVEMENT_PIXELATE"));
	switches([](steam::Switches& s) { s.statsStoredResult = k_EResultFail; });
	size_t failures = 0;
	{
		LogCapture errors;
		frames(1000);
		failures = errors.lines().size();
	}
	// A retry a frame would fail, and write its line, a thousand times.
	EXPECT_GE(failures, 5u);
	// The bounds leave the exact waits open. Waits that double, for example, would fit: 1 + 2 + 4
	// and so on up to 512 is 1023, about ten tries in 1000 updates.
	EXPECT_LE(failures, 12u);
	EXPECT_NE(std::string::npos, account().find("achievement\tACHIEVEMENT_PIXELATE\t0\n"));

	// Once the platform works again, the change still goes out, within the wait the failures set.
	switches([](steam::Switches& s) { s.statsStoredResult = k_EResultOK; });
	// The wait set by the last failure has to run out first, and after so many failures it may be
	// hundreds of updates long.
	frames(4096);
	EXPECT_NE(std::string::npos, account().find("achievement\tACHIEVEMENT_PIXELATE\t1\n"));

	// A store that works ends the run of failures: the next failure is retried at the next update.
	ASSERT_TRUE(m_session->rewardAchievement(L"ACHIEVEMENT_REPLAY"));
	switches([](steam::Switches& s) { s.statsStoredResult = k_EResultFail; });
	frames(1);
	switches([](steam::Switches& s) { s.statsStoredResult = k_EResultOK; });
	// A single update is enough only if the success above has reset the wait; with the old one
	// still in force the achievement would not be stored yet.
	frames(1);
	EXPECT_NE(std::string::npos, account().find("achievement\tACHIEVEMENT_REPLAY\t1\n"));
}

}
}
