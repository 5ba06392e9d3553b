/*
 * Uploads scores one at a time and caches the last confirmed rank and score. A score goes from
 * setScore straight to upload, or waits in a single slot until the answer clears the pending flag
 * and update sends it. One lock guards this state; upload does not take it, so its callers must
 * hold it.
 */
#include "Core/Log/Log.h"
#include "Core/Thread/ScopedLock.h"
#include "Online/Steam/LeaderboardSteam.h"

namespace korvane::online
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.online.LeaderboardSteam", LeaderboardSteam, ILeaderboard)

LeaderboardSteam::LeaderboardSteam(uint64_t handle, int32_t rank, int32_t score)
:	m_handle(handle)
,	m_rank(rank)
,	m_score(score)
{
}

LeaderboardSteam::~LeaderboardSteam()
{
	// An answer arriving after destruction would otherwise call into a freed object.
	m_callbackScoreUploaded.Cancel();
}

int32_t LeaderboardSteam::getRank() const
{
	ScopedLock lock(m_lock);
	return m_rank;
}

bool LeaderboardSteam::setScore(int32_t score)
{
	ScopedLock lock(m_lock);
	if (m_uploadPending)
	{
		// With 10 in flight, setting 20 and then 30 leaves only 30 to send.
		m_queuedScore = score;
		m_scoreQueued = true;
		return true;
	}
	return upload(score);
}

int32_t LeaderboardSteam::getScore() const
{
	ScopedLock lock(m_lock);
	return m_score;
}

void LeaderboardSteam::update()
{
	ScopedLock lock(m_lock);
	if (m_uploadPending || !m_scoreQueued)
		return;
	// Cleared before the try, so a refused score is dropped and not tried again each frame.
	m_scoreQueued = false;
	// The caller was told its score was taken; a refusal now can only be logged.
	if (!upload(m_queuedScore))
		log::error << L"Unable to upload score; UploadLeaderboardScore failed" << Endl;
}

bool LeaderboardSteam::isUploading() const
{
	ScopedLock lock(m_lock);
	return m_uploadPending || m_scoreQueued;
}

bool LeaderboardSteam::upload(int32_t score)
{
	// Force update replaces the stored score even when the new one is lower.
	const SteamAPICall_t call = SteamUserStats()->UploadLeaderboardScore(m_handle, k_ELeaderboardUploadScoreMethodForceUpdate, score, nullptr, 0);
	if (call == k_uAPICallInvalid)
		return false;
	m_callbackScoreUploaded.Set(call, this, &LeaderboardSteam::onScoreUploaded);
	m_uploadPending = true;
	return true;
}

void LeaderboardSteam::onScoreUploaded(LeaderboardScoreUploaded_t* uploaded, bool ioFailure)
{
	ScopedLock lock(m_lock);
	m_uploadPending = false;
	if (!ioFailure && uploaded->m_bSuccess)
	{
		log::debug << L"Steam session event; score uploaded" << Endl;
		m_score = uploaded->m_nScore;
		m_rank = uploaded->m_nGlobalRankNew;
	}
	else
		log::error << L"Steam session event; failed to upload score" << Endl;
}

}
