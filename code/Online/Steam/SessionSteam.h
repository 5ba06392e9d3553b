#pragma once

#include <map>
#include <set>
#include <vector>
#include "Core/Thread/Semaphore.h"
#include "Online/ISession.h"
#include "Platform/Steam/SteamApi.h"

namespace korvane::online
{

class IUser;
class LeaderboardSteam;

/*! The session over Steamworks. The platform's answers come as callbacks and call results
 * inside SteamAPI_RunCallbacks; they turn into flags that the per-frame update and the game's
 * calls test. Every operation that touches those flags, the pending leaderboard names or the
 * leaderboard map takes the session lock, and so do the answers, so the game may call from any
 * thread.
 *
 * Per frame: the statistics are requested once (while the user is logged on); once they have
 * arrived, changes are stored in one request when no leaderboard request is in flight, and the
 * named leaderboards are found one at a time, from the last name in sort order to the first,
 * whenever no store is in flight.
 */
class SessionSteam : public ISession
{
	KORVANE_RTTI_CLASS;

public:
	SessionSteam(IUser* user, const std::set<std::wstring>& leaderboards);

	~SessionSteam() override;

	/*! Marks the session ended. Unsent changes and scores are handed to the platform, waiting for
	 * the answers at most 100 callback runs of 10 ms while no store is under way (storesUnderway),
	 * and as long as one is. A store the platform fails meanwhile is tried again after waits that
	 * double, as in the frames, and said on the log once.
	 */
	void destroy() override;

	bool isConnected() const override;

	Ref<IUser> getUser() const override;

	bool rewardAchievement(const std::wstring& achievementId) override;

	bool withdrawAchievement(const std::wstring& achievementId) override;

	//! Null, with an error line, while any requested leaderboard is still pending.
	Ref<ILeaderboard> getLeaderboard(const std::wstring& name) override;

	bool setStatValue(const std::wstring& statId, float value) override;

	bool getStatValue(const std::wstring& statId, float& outValue) override;

	Ref<ISaveGame> createSaveGame(const std::wstring& name, ISerializable* attachment) override;

	bool getAvailableSaveGames(RefArray<ISaveGame>& outSaveGames) const override;

	bool keepSaveGameAside(const std::wstring& name, std::wstring& outKeptAs) override;

	//! One frame's requests; false once the session is destroyed.
	bool update();

private:
	CCallback<SessionSteam, UserStatsReceived_t> m_callbackUserStatsReceived;
	CCallback<SessionSteam, UserStatsStored_t> m_callbackUserStatsStored;
	CCallback<SessionSteam, UserAchievementStored_t> m_callbackAchievementStored;
	mutable Semaphore m_lock;
	Ref<IUser> m_user;
	std::vector<std::wstring> m_pendingLeaderboards;
	std::map<std::wstring, Ref<LeaderboardSteam>> m_leaderboards;
	bool m_statsRequested = false;
	bool m_statsReceived = false;
	bool m_statsDirty = false;
	bool m_statsStored = false;
	//! Store requests the platform accepted and has not answered yet.
	int32_t m_storesPending = 0;
	//! The last store failed: the next update lets a leaderboard request go before the retry.
	bool m_retryStore = false;
	//! Stores the platform failed in a row; each one doubles the updates the next retry waits.
	uint32_t m_failedStores = 0;
	//! Updates to let pass before the next store.
	uint32_t m_storeWait = 0;
	bool m_leaderboardPending = false;
	bool m_destroyed = false;
	//! A failed store has been said on the log since destroy began.
	bool m_endFailureSaid = false;
	CCallResult<SessionSteam, LeaderboardFindResult_t> m_callbackFindLeaderboard;
	CCallResult<SessionSteam, LeaderboardScoresDownloaded_t> m_callbackDownloadLeaderboard;

	bool changeAchievement(const std::wstring& achievementId, bool reward);

	bool storeStats();

	//! True when a find request went out.
	bool requestNextLeaderboard();

	//! True while any leaderboard has an upload in flight or waiting.
	bool uploadsPending() const;

	void onUserStatsReceived(UserStatsReceived_t* received);

	void onUserStatsStored(UserStatsStored_t* stored);

	void onAchievementStored(UserAchievementStored_t* stored);

	void onLeaderboardFound(LeaderboardFindResult_t* found, bool ioFailure);

	void onLeaderboardDownloaded(LeaderboardScoresDownloaded_t* downloaded, bool ioFailure);
};

}
