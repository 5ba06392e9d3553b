#pragma once

#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Common/SteamStandInTest.h"
#include "Online/ILeaderboard.h"
#include "Online/ISession.h"
#include "Online/IUser.h"
#include "Online/Steam/SessionManagerSteam.h"
#include "Platform/Steam/SteamApi.h"
#include "Platform/Steam/SteamStandIn.h"

namespace korvane::test
{

/*! A session manager over the stand-in with an empty store in a temporary folder, every switch
 * at its default, and the game's statistic and achievement names known to the store.
 */
class OnlineTest : public SteamStandInTest
{
protected:
	Ref<online::SessionManagerSteam> m_manager;

	void SetUp() override
	{
		SteamStandInTest::SetUp();
		if (HasFatalFailure())
			return;
		steam::defineStat("stat_1", 0.0f);
		steam::defineStat("stat_2", 0.0f);
		steam::defineAchievement("ACHIEVEMENT_REPLAY", false);
		steam::defineAchievement("ACHIEVEMENT_PIXELATE", false);
		m_manager = new online::SessionManagerSteam();
	}

	void TearDown() override
	{
		// Switches back first, so that the manager shuts down on a working stand-in.
		steam::resetSwitches();
		if (m_manager)
			m_manager->destroy();
		m_manager = nullptr;
		SteamStandInTest::TearDown();
	}

	/*! Frames of the game: the manager's update, then the disk takes the stores handed over, as one
	 * that keeps up would, and the answers they bring run, as at the start of the next frame.
	 */
	void frames(int count)
	{
		for (int i = 0; i < count; ++i)
		{
			m_manager->update();
			steam::waitForStores();
			SteamAPI_RunCallbacks();
		}
	}

	Ref<online::ISession> createSession(const std::set<std::wstring>& leaderboards = {})
	{
		return m_manager->createSession(m_manager->getCurrentUser(), leaderboards);
	}

	//! The store's account file as it is on disk, once the stores handed over are.
	std::string account() const
	{
		steam::waitForStores();
		return readFile(m_folder.native("account.txt"));
	}

	static size_t count(const std::vector<std::wstring>& lines, const std::wstring& line)
	{
		return size_t(std::count(lines.begin(), lines.end(), line));
	}
};

//! The manager created, with a session that asks for no leaderboards.
class SessionTest : public OnlineTest
{
protected:
	Ref<online::ISession> m_session;

	void SetUp() override
	{
		OnlineTest::SetUp();
		ASSERT_TRUE(m_manager->create());
		m_session = createSession();
	}

	void TearDown() override
	{
		m_session = nullptr;
		OnlineTest::TearDown();
	}
};

}
