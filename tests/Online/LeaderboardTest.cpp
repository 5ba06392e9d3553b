#include <atomic>
#include <thread>
#include "Online/OnlineTestSupport.h"

namespace korvane::test
{
namespace
{

const CSteamID Other1(1001, 1, k_EUniversePublic, k_EAccountTypeIndividual);
const CSteamID Other2(1002, 1, k_EUniversePublic, k_EAccountTypeIndividual);

std::wstring requesting(const std::wstring& name)
{
	return L"Requesting leaderboard \"" + name + L"\"...";
}

class LeaderboardTest : public OnlineTest
{
protected:
	void SetUp() override
	{
		OnlineTest::SetUp();
		ASSERT_TRUE(m_manager->create());
	}

	//! Updates until no name is pending and no request in flight, at most `limit` frames.
	void framesUntilFound(const Ref<online::ISession>& session, const std::wstring& last, int limit = 30)
	{
		for (int i = 0; i < limit; ++i)
		{
			m_manager->update();
			LogCapture errors;
			if (session->getLeaderboard(last))
				return;
		}
	}

	//! A new session asking for one leaderboard, and that leaderboard once it is found.
	Ref<online::ILeaderboard> boardOfNewSession(const std::wstring& name, Ref<online::ISession>& outSession)
	{
		outSession = createSession({ name });
		framesUntilFound(outSession, name);
		return outSession->getLeaderboard(name);
	}
};

TEST_F(LeaderboardTest, StartUpFromStatisticsToARankReadBack)
{
	steam::setLeaderboardEntry("LB_TOTAL_SCORE", Other1, 500);
	steam::setLeaderboardEntry("LB_TOTAL_SCORE", Other2, 300);
	const std::set<std::wstring> names = { L"LB_CLUSTER_SCORE_1", L"LB_CLUSTER_SCORE_10", L"LB_CLUSTER_SCORE_2", L"LB_TOTAL_SCORE" };
	Ref<online::ISession> session = createSession(names);
	LogCapture info(log::info);
	LogCapture debug(log::debug);

	// Frame 1: the statistics are requested and arrive.
	frames(1);
	EXPECT_EQ(1u, count(debug.lines(), L"Steam session event; user stats received"));
	ASSERT_TRUE(session->rewardAchievement(L"ACHIEVEMENT_REPLAY"));

	// Frame 2: one store, confirmed; no leaderboard while it is in flight.
	frames(1);
	EXPECT_EQ(1u, count(debug.lines(), L"Steam session event; user stats stored"));
	EXPECT_NE(std::string::npos, account().find("achievement\tACHIEVEMENT_REPLAY\t1\n"));
	EXPECT_TRUE(info.lines().empty());

	// Then one find and download per leaderboard, from the last name in sort order: "10"
	// sorts between "1" and "2", the total score comes first.
	for (int i = 0; i < 12; ++i)
		frames(1);
	const std::vector<std::wstring> expected = {
		requesting(L"LB_TOTAL_SCORE"), requesting(L"LB_CLUSTER_SCORE_2"), requesting(L"LB_CLUSTER_SCORE_10"), requesting(L"LB_CLUSTER_SCORE_1")
	};
	EXPECT_EQ(expected, info.lines());
	EXPECT_EQ(4u, count(debug.lines(), L"Steam session event; got rank/score of current player..."));
	EXPECT_EQ(1u, count(debug.lines(), L"Steam session event; user stats stored"));

	Ref<online::ILeaderboard> total = session->getLeaderboard(L"LB_TOTAL_SCORE");
	ASSERT_NE(nullptr, total);
	for (const std::wstring& name : names)
		EXPECT_NE(nullptr, session->getLeaderboard(name)) << name.c_str();
	// No entry of the user yet.
	EXPECT_EQ(0, total->getRank());
	EXPECT_EQ(0, total->getScore());

	// 400 below 500 and above 300: rank 2, once the frame has delivered the answer.
	ASSERT_TRUE(total->setScore(400));
	EXPECT_EQ(0, total->getRank());
	frames(1);
	EXPECT_EQ(1u, count(debug.lines(), L"Steam session event; score uploaded"));
	EXPECT_EQ(2, total->getRank());
	EXPECT_EQ(400, total->getScore());
	EXPECT_NE(std::string::npos, account().find("entry\t" + std::to_string(steam::getUserId().ConvertToUint64()) + "\t400\n"));
}

TEST_F(LeaderboardTest, BoardsComeWithoutAnyStore)
{
	steam::setLeaderboardEntry("LB_B", steam::getUserId(), 70);
	Ref<online::ISession> session = createSession({ L"LB_A", L"LB_B" });
	LogCapture debug(log::debug);
	framesUntilFound(session, L"LB_A");
	Ref<online::ILeaderboard> board = session->getLeaderboard(L"LB_B");
	ASSERT_NE(nullptr, board);
	EXPECT_EQ(1, board->getRank());
	EXPECT_EQ(70, board->getScore());
	EXPECT_NE(nullptr, session->getLeaderboard(L"LB_A"));
	EXPECT_EQ(0u, count(debug.lines(), L"Steam session event; user stats stored"));
}

TEST_F(LeaderboardTest, NoLeaderboardWhilePending)
{
	Ref<online::ISession> session = createSession({ L"LB_A", L"LB_B" });
	{
		LogCapture errors;
		EXPECT_EQ(nullptr, session->getLeaderboard(L"LB_Z"));
		EXPECT_EQ(std::vector<std::wstring>{ L"Unable to get leaderboard \"LB_Z\"; pending leaderboards not received yet" }, errors.lines());
	}
	framesUntilFound(session, L"LB_A");
	LogCapture errors;
	EXPECT_NE(nullptr, session->getLeaderboard(L"LB_A"));
	EXPECT_EQ(nullptr, session->getLeaderboard(L"LB_Z"));
	EXPECT_TRUE(errors.lines().empty());
}

TEST_F(LeaderboardTest, ScoresNeverWaitForThePlatform)
{
	steam::setLeaderboardEntry("LB_A", Other1, 50);
	Ref<online::ISession> session;
	Ref<online::ILeaderboard> board = boardOfNewSession(L"LB_A", session);
	ASSERT_NE(nullptr, board);

	// A wait would have run the callbacks and changed the cached values.
	ASSERT_TRUE(board->setScore(10));
	ASSERT_TRUE(board->setScore(80));
	ASSERT_TRUE(board->setScore(90));
	EXPECT_EQ(0, board->getScore());
	EXPECT_EQ(0, board->getRank());

	// The first upload's answer, then the latest kept score goes out and is answered.
	frames(1);
	EXPECT_EQ(10, board->getScore());
	EXPECT_EQ(2, board->getRank());
	frames(1);
	EXPECT_EQ(90, board->getScore());
	EXPECT_EQ(1, board->getRank());
	frames(2);
	EXPECT_EQ(90, board->getScore());
}

TEST_F(LeaderboardTest, FailedUploadsKeepTheValues)
{
	Ref<online::ISession> session;
	Ref<online::ILeaderboard> board = boardOfNewSession(L"LB_A", session);
	ASSERT_NE(nullptr, board);
	ASSERT_TRUE(board->setScore(30));
	frames(1);
	ASSERT_EQ(30, board->getScore());

	switches([](steam::Switches& s) { s.uploadFails = true; });
	{
		LogCapture errors;
		ASSERT_TRUE(board->setScore(40));
		frames(1);
		EXPECT_EQ(std::vector<std::wstring>{ L"Steam session event; failed to upload score" }, errors.lines());
	}
	EXPECT_EQ(30, board->getScore());
	EXPECT_EQ(1, board->getRank());

	switches([](steam::Switches& s) { s.uploadFails = false; s.uploadCallRefused = true; });
	EXPECT_FALSE(board->setScore(50));

	// A kept score that the platform refuses when its turn comes is logged.
	switches([](steam::Switches& s) { s.uploadCallRefused = false; });
	ASSERT_TRUE(board->setScore(60));
	ASSERT_TRUE(board->setScore(70));
	switches([](steam::Switches& s) { s.uploadCallRefused = true; });
	{
		LogCapture errors;
		frames(2);
		EXPECT_EQ(std::vector<std::wstring>{ L"Unable to upload score; UploadLeaderboardScore failed" }, errors.lines());
	}
	EXPECT_EQ(60, board->getScore());

	switches([](steam::Switches& s) { s.uploadCallRefused = false; });
	ASSERT_TRUE(board->setScore(80));
	frames(1);
	EXPECT_EQ(80, board->getScore());
}

TEST_F(LeaderboardTest, FailedRequestsLeaveTheBoardOut)
{
	switches([](steam::Switches& s) { s.boardsNotFound = { "LB_C" }; s.findCallRefused = true; });
	Ref<online::ISession> session = createSession({ L"LB_A", L"LB_B", L"LB_C" });

	// A refused find keeps the name and tries it again on later updates.
	{
		LogCapture info(log::info);
		frames(3);
		EXPECT_GE(count(info.lines(), requesting(L"LB_C")), 2u);
	}
	switches([](steam::Switches& s) { s.findCallRefused = false; });
	{
		LogCapture errors;
		frames(1);
		EXPECT_EQ(std::vector<std::wstring>{ L"Steam session event; didn't find requested leaderboard" }, errors.lines());
	}

	switches([](steam::Switches& s) { s.downloadCallRefused = true; });
	{
		LogCapture errors;
		frames(1);
		EXPECT_EQ(std::vector<std::wstring>{ L"Steam session event; unable to request rank/score" }, errors.lines());
	}

	switches([](steam::Switches& s) { s.downloadCallRefused = false; });
	framesUntilFound(session, L"LB_A");
	LogCapture errors;
	EXPECT_NE(nullptr, session->getLeaderboard(L"LB_A"));
	EXPECT_EQ(nullptr, session->getLeaderboard(L"LB_B"));
	EXPECT_EQ(nullptr, session->getLeaderboard(L"LB_C"));
	EXPECT_TRUE(errors.lines().empty());
}

TEST_F(LeaderboardTest, DestroySendsAKeptScore)
{
	Ref<online::ISession> session;
	Ref<online::ILeaderboard> board = boardOfNewSession(L"LB_A", session);
	ASSERT_NE(nullptr, board);
	ASSERT_TRUE(board->setScore(5));
	ASSERT_TRUE(board->setScore(6));
	LogCapture warnings(log::warning);
	session->destroy();
	EXPECT_TRUE(warnings.lines().empty());
	EXPECT_EQ(6, board->getScore());
	EXPECT_NE(std::string::npos, account().find("entry\t" + std::to_string(steam::getUserId().ConvertToUint64()) + "\t6\n"));
}


TEST_F(LeaderboardTest, GameCallsFromAnotherThreadWhileFramesRun)
{
	Ref<online::ISession> session;
	Ref<online::ILeaderboard> board = boardOfNewSession(L"LB_A", session);
	ASSERT_NE(nullptr, board);

	std::atomic<bool> done{ false };
	std::thread game([&] {
		for (int32_t i = 1; i <= 200; ++i)
		{
			board->setScore(i);
			board->getRank();
			session->setStatValue(L"stat_1", float(i));
			session->rewardAchievement(L"ACHIEVEMENT_REPLAY");
		}
		done = true;
	});
	while (!done)
		frames(1);
	game.join();

	// Whatever interleaving happened, the last score and value reach the platform: an upload still
	// under way takes the last score on its answer, so frames run until it is there (or many have).
	for (int32_t i = 0; i < 200 && board->getScore() != 200; ++i)
		frames(1);
	frames(3);
	EXPECT_EQ(200, board->getScore());
	EXPECT_EQ(1, board->getRank());
	EXPECT_NE(std::string::npos, account().find("stat\tstat_1\t200\n"));
}

}
}
