#pragma once

#include "Core/Thread/Semaphore.h"
#include "Online/ILeaderboard.h"
#include "Platform/Steam/SteamApi.h"

namespace korvane::online
{

/*! One leaderboard found on the platform, with the user's rank and score as last confirmed.
 *
 * Nothing here waits for the platform: the getters answer the cached values, and setScore
 * uploads at once when no upload is in flight, else keeps the score (the latest one wins,
 * uploads replace) for update to send once the answer before it has come. The cached rank and
 * score change only when an upload's answer reports success.
 */
class LeaderboardSteam : public ILeaderboard
{
	KORVANE_RTTI_CLASS;

public:
	LeaderboardSteam(uint64_t handle, int32_t rank, int32_t score);

	~LeaderboardSteam() override;

	int32_t getRank() const override;

	//! False only when the platform refuses an upload issued right away.
	bool setScore(int32_t score) override;

	int32_t getScore() const override;

	//! Sends a kept score once no upload is in flight; called once per frame by the session.
	void update();

	//! True while an upload is in flight or a score waits for one.
	bool isUploading() const;

private:
	mutable Semaphore m_lock;
	uint64_t m_handle;
	int32_t m_rank;
	int32_t m_score;
	bool m_uploadPending = false;
	bool m_scoreQueued = false;
	int32_t m_queuedScore = 0;
	CCallResult<LeaderboardSteam, LeaderboardScoreUploaded_t> m_callbackScoreUploaded;

	bool upload(int32_t score);

	void onScoreUploaded(LeaderboardScoreUploaded_t* uploaded, bool ioFailure);
};

}
