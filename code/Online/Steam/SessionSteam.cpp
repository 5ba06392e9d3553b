#include <algorithm>
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/FileReplacement.h"
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/Serialization/ISerializable.h"
#include "Core/Thread/ScopedLock.h"
#include "Core/Thread/Thread.h"
#include "Core/Thread/ThreadManager.h"
#include "Online/IUser.h"
#include "Online/Steam/LeaderboardSteam.h"
#include "Online/Steam/SaveGameSteam.h"
#include "Online/Steam/SessionSteam.h"

namespace korvane::online
{
namespace
{

const int32_t DestroyWaitPasses = 100;
const int32_t DestroyWaitSleep = 10;
// Free names tried for a damaged save game kept aside.
const int32_t MaxKeptSaveGames = 1000;
// The most updates a store retry waits after failures: about a minute of frames.
constexpr uint32_t MaxStoreWait = 3600;

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.online.SessionSteam", SessionSteam, ISession)

SessionSteam::SessionSteam(IUser* user, const std::set<std::wstring>& leaderboards)
:	m_callbackUserStatsReceived(this, &SessionSteam::onUserStatsReceived)
,	m_callbackUserStatsStored(this, &SessionSteam::onUserStatsStored)
,	m_callbackAchievementStored(this, &SessionSteam::onAchievementStored)
,	m_user(user)
,	m_pendingLeaderboards(leaderboards.begin(), leaderboards.end())
{
}

SessionSteam::~SessionSteam()
{
	m_callbackFindLeaderboard.Cancel();
	m_callbackDownloadLeaderboard.Cancel();
}

void SessionSteam::destroy()
{
	ScopedLock lock(m_lock);
	if (m_destroyed)
		return;
	m_destroyed = true;
	// The end's own tries wait for no failure of the frames' before.
	m_failedStores = 0;
	m_storeWait = 0;

	// Scores the game set are as much the player's as the statistics: they go out too.
	if (m_statsDirty)
		storeStats();
	for (auto& [name, leaderboard] : m_leaderboards)
		leaderboard->update();
	if (m_storesPending == 0 && !uploadsPending())
	{
		// Nothing went out and nothing is in flight: there is no answer to wait for.
		if (m_statsDirty)
			log::warning << L"Steam stats not stored properly" << Endl;
		return;
	}

	// Under the lock, which is recursive: the answers run in here and take it again.
	Thread* thread = ThreadManager::getInstance().getCurrentThread();
	for (int32_t pass = 0; pass < DestroyWaitPasses;)
	{
		SteamAPI_RunCallbacks();
		// A store the platform failed marked the changes again; they go out again while there is time,
		// each retry a pass later than the one before, as the frames' retries are.
		if (m_statsDirty && m_storesPending == 0)
		{
			if (m_storeWait == 0)
				storeStats();
			else
				--m_storeWait;
		}
		for (auto& [name, leaderboard] : m_leaderboards)
			leaderboard->update();
		if (!m_statsDirty && m_storesPending == 0 && !uploadsPending())
			break;
		thread->sleep(DestroyWaitSleep);
		// Only a pass without a store under way counts: a slow disk answers late, but it answers.
		if (storesUnderway() == 0)
			++pass;
	}
	if (m_statsDirty || m_storesPending > 0)
		log::warning << L"Steam stats not stored properly" << Endl;
	if (uploadsPending())
		log::warning << L"Steam leaderboard scores not uploaded properly" << Endl;
}

bool SessionSteam::isConnected() const
{
	return SteamUser()->BLoggedOn();
}

Ref<IUser> SessionSteam::getUser() const
{
	return m_user;
}

bool SessionSteam::rewardAchievement(const std::wstring& achievementId)
{
	return changeAchievement(achievementId, true);
}

bool SessionSteam::withdrawAchievement(const std::wstring& achievementId)
{
	return changeAchievement(achievementId, false);
}

Ref<ILeaderboard> SessionSteam::getLeaderboard(const std::wstring& name)
{
	ScopedLock lock(m_lock);
	if (!m_pendingLeaderboards.empty())
	{
		log::error << L"Unable to get leaderboard \"" << name << L"\"; pending leaderboards not received yet" << Endl;
		return nullptr;
	}
	auto it = m_leaderboards.find(name);
	return it != m_leaderboards.end() ? Ref<ILeaderboard>(it->second) : nullptr;
}

bool SessionSteam::setStatValue(const std::wstring& statId, float value)
{
	ScopedLock lock(m_lock);
	if (!m_statsReceived)
		return false;
	if (!SteamUserStats()->SetStat(core::wideToNarrow(statId).c_str(), value))
		return false;
	m_statsDirty = true;
	return true;
}

bool SessionSteam::getStatValue(const std::wstring& statId, float& outValue)
{
	ScopedLock lock(m_lock);
	if (!m_statsReceived)
		return false;
	return SteamUserStats()->GetStat(core::wideToNarrow(statId).c_str(), &outValue);
}

Ref<ISaveGame> SessionSteam::createSaveGame(const std::wstring& name, ISerializable* attachment)
{
	ScopedLock lock(m_lock);

	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream();
	bool written;
	{
		BinarySerializer serializer(stream);
		written = serializer.writeObject(attachment);
	}
	// Half an object would replace the save game already stored with one that cannot be read.
	if (!written)
	{
		log::error << L"Unable to create save game; unable to serialize \"" << core::getTypeNameOrNull(attachment) << L"\"" << Endl;
		return nullptr;
	}

	const std::vector<uint8_t>& data = stream->getBuffer();
	if (!SteamRemoteStorage()->FileWrite(core::wideToNarrow(name).c_str(), data.data(), int32(data.size())))
	{
		log::error << L"Unable to create save game; Steam FileWrite failed" << Endl;
		return nullptr;
	}
	return new SaveGameSteam(name);
}

bool SessionSteam::getAvailableSaveGames(RefArray<ISaveGame>& outSaveGames) const
{
	ScopedLock lock(m_lock);
	const int32 count = SteamRemoteStorage()->GetFileCount();
	for (int32 i = 0; i < count; ++i)
	{
		int32 size = 0;
		if (const char* name = SteamRemoteStorage()->GetFileNameAndSize(i, &size))
			outSaveGames.push_back(new SaveGameSteam(core::narrowToWide(name)));
	}
	return true;
}

bool SessionSteam::keepSaveGameAside(const std::wstring& name, std::wstring& outKeptAs)
{
	ScopedLock lock(m_lock);
	const std::string file = core::wideToNarrow(name);
	std::vector<uint8_t> bytes;
	if (!SaveGameSteam::readFile(file, bytes))
		return false;

	// The storage has no rename: the bytes are written under the new name before the old one goes.
	for (int32_t number = 1; number <= MaxKeptSaveGames; ++number)
	{
		const std::string kept = file + ".damaged-" + std::to_string(number);
		if (SteamRemoteStorage()->FileExists(kept.c_str()))
			continue;
		if (!SteamRemoteStorage()->FileWrite(kept.c_str(), bytes.data(), int32(bytes.size())) || !SteamRemoteStorage()->FileDelete(file.c_str()))
			return false;
		outKeptAs = core::narrowToWide(kept);
		return true;
	}
	return false;
}

bool SessionSteam::update()
{
	ScopedLock lock(m_lock);
	if (m_destroyed)
		return false;

	if (!m_statsRequested && SteamUser()->BLoggedOn() && SteamUserStats()->RequestCurrentStats())
		m_statsRequested = true;

	if (m_statsReceived)
	{
		// A store and a leaderboard request never overlap. Stores come first, so the boards
		// show what was just stored; after a failed store a leaderboard goes first, so that
		// repeated failures cannot hold the boards back for ever.
		const bool leaderboardFirst = m_retryStore;
		if (leaderboardFirst && requestNextLeaderboard())
			m_retryStore = false;
		const bool storeDue = m_storeWait == 0;
		if (!storeDue)
			--m_storeWait;
		if (storeDue && m_statsDirty && !m_leaderboardPending && m_storesPending == 0 && storeStats())
			m_retryStore = false;
		if (!leaderboardFirst)
			requestNextLeaderboard();
	}

	for (auto& [name, leaderboard] : m_leaderboards)
		leaderboard->update();
	return true;
}

bool SessionSteam::changeAchievement(const std::wstring& achievementId, bool reward)
{
	ScopedLock lock(m_lock);
	const wchar_t* action = reward ? L"reward" : L"withdraw";
	if (!m_statsReceived)
	{
		log::error << L"Unable to " << action << L" achievement \"" << achievementId << L"\"; no stats received yet" << Endl;
		return false;
	}
	const std::string key = core::wideToNarrow(achievementId);
	if (!(reward ? SteamUserStats()->SetAchievement(key.c_str()) : SteamUserStats()->ClearAchievement(key.c_str())))
	{
		log::error << L"Unable to " << action << L" achievement \"" << achievementId << L"\"; " << (reward ? L"SetAchievement" : L"ClearAchievement") << L" failed" << Endl;
		return false;
	}
	m_statsDirty = true;
	return true;
}

bool SessionSteam::storeStats()
{
	m_statsStored = false;
	if (!SteamUser()->BLoggedOn() || !SteamUserStats()->StoreStats())
		return false;
	m_statsDirty = false;
	++m_storesPending;
	return true;
}

bool SessionSteam::requestNextLeaderboard()
{
	if (m_storesPending > 0 || m_leaderboardPending || m_pendingLeaderboards.empty())
		return false;

	const std::wstring name = m_pendingLeaderboards.back();
	log::info << L"Requesting leaderboard \"" << name << L"\"..." << Endl;

	const SteamAPICall_t call = SteamUserStats()->FindOrCreateLeaderboard(core::wideToNarrow(name).c_str(), k_ELeaderboardSortMethodDescending, k_ELeaderboardDisplayTypeNumeric);
	if (call == k_uAPICallInvalid)
		return false;

	m_pendingLeaderboards.pop_back();
	m_leaderboardPending = true;
	m_callbackFindLeaderboard.Set(call, this, &SessionSteam::onLeaderboardFound);
	return true;
}

bool SessionSteam::uploadsPending() const
{
	for (const auto& [name, leaderboard] : m_leaderboards)
	{
		if (leaderboard->isUploading())
			return true;
	}
	return false;
}

void SessionSteam::onUserStatsReceived(UserStatsReceived_t* received)
{
	ScopedLock lock(m_lock);
	if (received->m_eResult == k_EResultOK)
	{
		log::debug << L"Steam session event; user stats received" << Endl;
		m_statsReceived = true;
	}
	else
		log::error << L"Steam session event; failure receiving stats (m_eResult = " << int32_t(received->m_eResult) << L")" << Endl;
}

void SessionSteam::onUserStatsStored(UserStatsStored_t* stored)
{
	ScopedLock lock(m_lock);
	if (m_storesPending > 0)
		--m_storesPending;
	if (stored->m_eResult == k_EResultOK)
	{
		log::debug << L"Steam session event; user stats stored" << Endl;
		m_statsStored = true;
		m_failedStores = 0;
	}
	else
	{
		// The end's wait says a failure once, however often it tries again.
		if (!m_destroyed || !m_endFailureSaid)
			log::error << L"Steam session event; failure storing stats (m_eResult = " << int32_t(stored->m_eResult) << L")" << Endl;
		m_endFailureSaid = m_destroyed;
		// The platform kept nothing: the changes go out again with a later store. The first retry
		// comes at the next update; a platform that goes on failing (a full disk) is asked ever less
		// often, up to once a minute of frames, so that it does not fill the log with a line a frame.
		m_statsDirty = true;
		m_retryStore = true;
		++m_failedStores;
		m_storeWait = std::min((1u << std::min(m_failedStores - 1, 12u)) - 1, MaxStoreWait);
	}
}

void SessionSteam::onAchievementStored(UserAchievementStored_t* stored)
{
	ScopedLock lock(m_lock);
	log::debug << L"Steam session event; achievement stored" << Endl;
	m_statsStored = true;
}

void SessionSteam::onLeaderboardFound(LeaderboardFindResult_t* found, bool ioFailure)
{
	ScopedLock lock(m_lock);
	m_callbackFindLeaderboard.Cancel();

	if (ioFailure || found->m_hSteamLeaderboard == 0)
	{
		log::error << L"Steam session event; didn't find requested leaderboard" << Endl;
		m_leaderboardPending = false;
		return;
	}

	log::debug << L"Steam session event; found leaderboard, requesting rank/score of current player..." << Endl;
	const SteamAPICall_t call = SteamUserStats()->DownloadLeaderboardEntries(found->m_hSteamLeaderboard, k_ELeaderboardDataRequestGlobalAroundUser, 0, 0);
	if (call == k_uAPICallInvalid)
	{
		log::error << L"Steam session event; unable to request rank/score" << Endl;
		m_leaderboardPending = false;
		return;
	}
	m_callbackDownloadLeaderboard.Set(call, this, &SessionSteam::onLeaderboardDownloaded);
}

void SessionSteam::onLeaderboardDownloaded(LeaderboardScoresDownloaded_t* downloaded, bool ioFailure)
{
	ScopedLock lock(m_lock);
	log::debug << L"Steam session event; got rank/score of current player..." << Endl;
	m_callbackDownloadLeaderboard.Cancel();

	const char* name = ioFailure ? nullptr : SteamUserStats()->GetLeaderboardName(downloaded->m_hSteamLeaderboard);
	if (!name)
	{
		m_leaderboardPending = false;
		return;
	}

	int32_t rank = 0;
	int32_t score = 0;
	LeaderboardEntry_t entry{};
	if (downloaded->m_cEntryCount > 0 && SteamUserStats()->GetDownloadedLeaderboardEntry(downloaded->m_hSteamLeaderboardEntries, 0, &entry, nullptr, 0))
	{
		rank = entry.m_nGlobalRank;
		score = entry.m_nScore;
	}

	// A name found twice keeps its first leaderboard.
	m_leaderboards.emplace(core::narrowToWide(name), new LeaderboardSteam(downloaded->m_hSteamLeaderboard, rank, score));
	m_leaderboardPending = false;
}

}
