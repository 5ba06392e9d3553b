#include "Online/Steam/FriendUserSteam.h"
#include "Online/Steam/SessionSteam.h"
#include "Online/OnlineTestSupport.h"

namespace korvane::test
{
namespace
{

TEST_F(OnlineTest, CreateFailsWhenThePlatformCannotStart)
{
	switches([](steam::Switches& s) { s.initFails = true; });
	{
		LogCapture errors;
		EXPECT_FALSE(m_manager->create());
		EXPECT_EQ(std::vector<std::wstring>{ L"Unable to initialize Steam API" }, errors.lines());
	}
	EXPECT_EQ(nullptr, m_manager->getCurrentUser());

	switches([](steam::Switches& s) { s.initFails = false; });
	// The same manager object is used again: a failed create must leave it able to start later.
	ASSERT_TRUE(m_manager->create());
	EXPECT_NE(nullptr, m_manager->getCurrentUser());
	EXPECT_TRUE(m_manager->update());
}

TEST_F(OnlineTest, TypeRecords)
{
	const TypeInfo* type = TypeInfo::find(L"korvane.online.SessionManagerSteam");
	ASSERT_NE(nullptr, type);
	// The manager can be made from its name alone. The types listed below are registered too, but
	// have no factory, so a record is found and its factory is null.
	Ref<Object> made = type->createInstance();
	EXPECT_NE(nullptr, checkedCast<online::ISessionManager>(made.ptr()));
	const wchar_t* withoutFactory[] = { L"korvane.online.SessionSteam", L"korvane.online.CurrentUserSteam", L"korvane.online.FriendUserSteam",
		L"korvane.online.LeaderboardSteam", L"korvane.online.SaveGameSteam", L"korvane.online.ISession" };
	for (const wchar_t* name : withoutFactory)
	{
		const TypeInfo* record = TypeInfo::find(name);
		ASSERT_NE(nullptr, record) << name;
		EXPECT_EQ(nullptr, record->getInstanceFactory()) << name;
	}
}

TEST_F(OnlineTest, LanguageCodes)
{
	ASSERT_TRUE(m_manager->create());
	struct Case
	{
		const char* language;
		const wchar_t* code;
	};
	const Case cases[] = {
		{ "english", L"en" }, { "French", L"fr" }, { "FRENCH", L"fr" }, { "german", L"de" },
		{ "italian", L"it" }, { "Spanish", L"es" }, { "swedish", L"se" }
	};
	for (const Case& c : cases)
	{
		// The language changes after create and each call must follow it, so a code kept from the
		// first call would fail. Names match in either case: "French" and "FRENCH" both give fr.
		switches([&](steam::Switches& s) { s.gameLanguage = c.language; });
		LogCapture errors;
		EXPECT_EQ(c.code, m_manager->getLanguageCode()) << c.language;
		EXPECT_TRUE(errors.lines().empty());
	}

	switches([](steam::Switches& s) { s.gameLanguage = "polish"; });
	{
		LogCapture errors;
		EXPECT_EQ(L"", m_manager->getLanguageCode());
		EXPECT_EQ(std::vector<std::wstring>{ L"Session steam; unable to map language \"polish\" to ISO 639-1 code" }, errors.lines());
	}

	// A platform that names no language is not an error, unlike the unknown name above: no code is
	// returned and nothing is logged.
	switches([](steam::Switches& s) { s.noGameLanguage = true; });
	LogCapture errors;
	EXPECT_EQ(L"", m_manager->getLanguageCode());
	EXPECT_TRUE(errors.lines().empty());
}

TEST_F(OnlineTest, CurrentUserAndFriends)
{
	steam::setPersonaName("Ada");
	ASSERT_TRUE(m_manager->create());
	Ref<online::IUser> user = m_manager->getCurrentUser();
	EXPECT_EQ(L"Ada", user->getName());

	// No friends yet: true, nothing appended.
	RefArray<online::IUser> friends;
	EXPECT_TRUE(user->getFriends(friends));
	EXPECT_EQ(0u, friends.size());

	steam::addFriend(CSteamID(11, 1, k_EUniversePublic, k_EAccountTypeIndividual), "Bob");
	// Account number 0 is not a valid individual id in Steam, so this entry is skipped: three are
	// added and two are listed. The clan id is valid and stays.
	steam::addFriend(CSteamID(0, 1, k_EUniversePublic, k_EAccountTypeIndividual), "Nobody");
	steam::addFriend(CSteamID(12, 0, k_EUniversePublic, k_EAccountTypeClan), "Club");
	EXPECT_TRUE(user->getFriends(friends));
	ASSERT_EQ(2u, friends.size());
	EXPECT_EQ(L"Bob", friends[0]->getName());
	EXPECT_EQ(L"Club", friends[1]->getName());

	RefArray<online::IUser> ofFriend;
	// Only the current user can list friends; for a friend the call returns false and leaves the
	// array as it was.
	EXPECT_FALSE(friends[0]->getFriends(ofFriend));
	EXPECT_EQ(0u, ofFriend.size());
}

TEST_F(OnlineTest, StatisticsAreRequestedOnceTheUserIsLoggedOn)
{
	ASSERT_TRUE(m_manager->create());
	// Logged off after create but before the session exists, so the session's first updates find
	// no user to request statistics for.
	switches([](steam::Switches& s) { s.loggedOff = true; });
	Ref<online::ISession> session = createSession();
	frames(3);
	EXPECT_FALSE(session->isConnected());
	{
		LogCapture errors;
		EXPECT_FALSE(session->rewardAchievement(L"ACHIEVEMENT_REPLAY"));
		EXPECT_EQ(std::vector<std::wstring>{ L"Unable to reward achievement \"ACHIEVEMENT_REPLAY\"; no stats received yet" }, errors.lines());
	}

	// A refused request is issued again on a later update.
	switches([](steam::Switches& s) { s.loggedOff = false; s.requestStatsRefused = true; });
	frames(2);
	EXPECT_TRUE(session->isConnected());
	// Being connected is not enough: the requests are still refused, so there are no statistics to
	// change.
	EXPECT_FALSE(session->setStatValue(L"stat_1", 1.0f));

	switches([](steam::Switches& s) { s.requestStatsRefused = false; });
	// One frame is enough, since its update issues the request and its callbacks bring the answer.
	frames(1);
	EXPECT_TRUE(session->rewardAchievement(L"ACHIEVEMENT_REPLAY"));
}

TEST_F(OnlineTest, StatisticsThatFailToArriveAreNotRequestedAgain)
{
	ASSERT_TRUE(m_manager->create());
	// Here the request is taken and its answer reports the failure, unlike a refused request,
	// which is issued again.
	switches([](steam::Switches& s) { s.statsReceivedResult = k_EResultFail; });
	Ref<online::ISession> session = createSession({ L"LB_TOTAL_SCORE" });
	{
		LogCapture errors;
		frames(1);
		EXPECT_EQ(std::vector<std::wstring>{ L"Steam session event; failure receiving stats (m_eResult = 2)" }, errors.lines());
	}
	// From here a new request would succeed, so statistics that are still missing after five
	// frames show that none was made.
	switches([](steam::Switches& s) { s.statsReceivedResult = k_EResultOK; });
	LogCapture info(log::info);
	frames(5);
	float value = -1.0f;
	EXPECT_FALSE(session->getStatValue(L"stat_1", value));
	// A failed read leaves the caller's variable alone; the -1 set above is still there.
	EXPECT_EQ(-1.0f, value);
	EXPECT_TRUE(info.lines().empty()) << "no leaderboard without statistics";
	EXPECT_TRUE(session->isConnected());
}

TEST_F(OnlineTest, SecondSessionDestroysTheFirst)
{
	ASSERT_TRUE(m_manager->create());
	Ref<online::ISession> first = createSession();
	frames(1);
	ASSERT_TRUE(first->rewardAchievement(L"ACHIEVEMENT_REPLAY"));
	// The reward has changed only the session so far; without a frame or a destroy nothing is
	// handed to the store.
	EXPECT_EQ(std::string::npos, account().find("achievement\tACHIEVEMENT_REPLAY\t1"));

	// No frame in between: the first session's change reaches the store through its destroy.
	LogCapture warnings(log::warning);
	Ref<online::ISession> second = createSession();
	EXPECT_NE(first, second);
	EXPECT_NE(std::string::npos, account().find("achievement\tACHIEVEMENT_REPLAY\t1"));
	EXPECT_TRUE(warnings.lines().empty());
	// A false result from update marks a destroyed session, and the second one must still give
	// true.
	EXPECT_FALSE(checkedCast<online::SessionSteam>(first.ptr())->update()) << "the first session is destroyed";
	EXPECT_TRUE(checkedCast<online::SessionSteam>(second.ptr())->update());
}

TEST_F(OnlineTest, DestroyWithoutChangesReturnsAtOnce)
{
	ASSERT_TRUE(m_manager->create());
	Ref<online::ISession> session = createSession();
	frames(1);
	// Answers held back far beyond the destroy's wait: a wait would show as the warning.
	switches([](steam::Switches& s) { s.answerDelay = 1000; });
	LogCapture warnings(log::warning);
	session->destroy();
	// A repeated destroy must be as quiet as the first.
	session->destroy();
	EXPECT_TRUE(warnings.lines().empty());
	EXPECT_FALSE(checkedCast<online::SessionSteam>(session.ptr())->update());
}

TEST_F(OnlineTest, DestroyStoresChangesAndWarnsWhenNoAnswerComes)
{
	ASSERT_TRUE(m_manager->create());
	Ref<online::ISession> session = createSession();
	frames(1);
	ASSERT_TRUE(session->setStatValue(L"stat_1", 3.0f));
	// The delay is far more than the 100 passes the destroy waits, so the answer cannot arrive in
	// time.
	switches([](steam::Switches& s) { s.answerDelay = 1000; });
	{
		// 100 passes of 10 ms: about a second.
		LogCapture warnings(log::warning);
		session->destroy();
		EXPECT_EQ(std::vector<std::wstring>{ L"Steam stats not stored properly" }, warnings.lines());
	}
	// The platform took the store; only its answer was late.
	EXPECT_NE(std::string::npos, account().find("stat\tstat_1\t3\n"));

	// The manager lets go of a destroyed session at its next update and goes on.
	switches([](steam::Switches& s) { s.answerDelay = 0; });
	// The update returns true even though its session is gone, so a destroyed session does not
	// stop the manager.
	EXPECT_TRUE(m_manager->update());
	Ref<online::ISession> next = createSession();
	frames(1);
	float value = 0.0f;
	EXPECT_TRUE(next->getStatValue(L"stat_1", value));
	EXPECT_EQ(3.0f, value);
}

TEST_F(OnlineTest, DestroyResendsAStoreThatFailsWhileItWaits)
{
	ASSERT_TRUE(m_manager->create());
	Ref<online::ISession> session = createSession();
	frames(1);
	ASSERT_TRUE(session->rewardAchievement(L"ACHIEVEMENT_PIXELATE"));
	// The frame's store is taken and will be answered with a failure one run after the frame's own two.
	switches([](steam::Switches& s) { s.statsStoredResult = k_EResultFail; s.answerDelay = 2; });
	frames(1);
	// The store already handed over keeps its failing answer; the new switches apply to the one
	// that destroy sends after it.
	switches([](steam::Switches& s) { s.statsStoredResult = k_EResultOK; s.answerDelay = 0; });

	LogCapture warnings(log::warning);
	LogCapture errors;
	session->destroy();
	EXPECT_TRUE(warnings.lines().empty());
	// One failure line and no warning: the first store failed and the second got through within
	// the wait.
	EXPECT_EQ(std::vector<std::wstring>{ L"Steam session event; failure storing stats (m_eResult = 2)" }, errors.lines());
	EXPECT_NE(std::string::npos, account().find("achievement\tACHIEVEMENT_PIXELATE\t1\n"));
}

// A platform that fails every store during the end's wait (its answer, or a disk that cannot flush):
// the wait tries again, ever less often, and says the failure once, then warns that the statistics were
// not stored; the end of the platform stores them once the disk answers again.
TEST_F(OnlineTest, DestroySaysAStoreThatGoesOnFailingOnce)
{
	const std::wstring Failure = L"Steam session event; failure storing stats (m_eResult = 2)";
	struct Case
	{
		const char* what;
		void (*fail)(steam::Switches&);
	};
	const Case cases[] = {
		{ "the platform's answer", [](steam::Switches& s) { s.statsStoredResult = k_EResultFail; } },
		{ "a disk that cannot flush", [](steam::Switches& s) { s.fileSyncFails = true; } },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		// Each case gets a fresh manager; the one from SetUp was never created and is simply
		// dropped.
		m_manager = new online::SessionManagerSteam();
		ASSERT_TRUE(m_manager->create());
		Ref<online::ISession> session = createSession();
		frames(1);
		ASSERT_TRUE(session->setStatValue(L"stat_1", 4.0f));
		// Set after the value has changed and with no frame in between, so the first store to fail
		// is the one destroy sends.
		switches(c.fail);
		LogCapture warnings(log::warning);
		LogCapture errors;
		session->destroy();
		// Counted rather than compared as a whole list, so other error lines may appear, but this
		// one must come once however many attempts fail.
		EXPECT_EQ(1u, count(errors.lines(), Failure)) << errors.lines().size() << " lines";
		EXPECT_EQ(std::vector<std::wstring>{ L"Steam stats not stored properly" }, warnings.lines());
		// The platform has to work again before the manager goes, as its end stores what is still
		// waiting.
		steam::resetSwitches();
		m_manager->destroy();
	}
}

TEST_F(OnlineTest, DestroyWarnsAtOnceWhenTheStoreIsRefused)
{
	ASSERT_TRUE(m_manager->create());
	Ref<online::ISession> session = createSession();
	frames(1);
	ASSERT_TRUE(session->setStatValue(L"stat_1", 5.0f));
	switches([](steam::Switches& s) { s.storeStatsRefused = true; });
	LogCapture warnings(log::warning);
	session->destroy();
	EXPECT_EQ(std::vector<std::wstring>{ L"Steam stats not stored properly" }, warnings.lines());
	// The refused store took nothing, so the file keeps the 0 that the fixture defined and not the
	// 5.
	EXPECT_NE(std::string::npos, account().find("stat\tstat_1\t0\n"));
}

TEST_F(OnlineTest, ManagerDestroyStoresTheSessionsChanges)
{
	ASSERT_TRUE(m_manager->create());
	Ref<online::ISession> session = createSession();
	frames(1);
	ASSERT_TRUE(session->setStatValue(L"stat_2", 0.25f));
	LogCapture warnings(log::warning);
	// No session destroy and no frame come first: the manager has to end its session, and store
	// its changes, before it shuts the platform down.
	m_manager->destroy();
	EXPECT_TRUE(warnings.lines().empty());
	EXPECT_NE(std::string::npos, account().find("stat\tstat_2\t0.25\n"));
	EXPECT_FALSE(SteamUser()->BLoggedOn()) << "the platform is shut down";
}

}
}
