#pragma once

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include "Core/Io/StoreWriter.h"
#include "Core/System/StoreHold.h"
#include "Platform/Steam/SteamAccount.h"
#include "Platform/Steam/SteamApi.h"
#include "Platform/Steam/SteamStandIn.h"

namespace korvane::steam
{

//! One queued answer of the platform.
struct Answer
{
	int number;
	//! The request's handle for a call result; 0 for a callback.
	SteamAPICall_t call;
	std::vector<uint8_t> payload;
	int32 runsLeft;
	//! The statistics request's answer: the local copy is filled when it is delivered.
	bool loadsStats;
};

/*! The stand-in's platform: one object behind every interface. Its lock guards all state; answers run
 * outside it, so a callback may call the platform again and take locks of its own. Stores go to the
 * store writer, whose answers take the lock on the writer's thread: nothing waits for the writer
 * while it holds the lock.
 */
class SteamPlatform final : public ISteamUser, public ISteamFriends, public ISteamApps, public ISteamUserStats, public ISteamRemoteStorage
{
public:
	// Never destroyed: objects in static storage may unregister their callbacks at exit.
	static SteamPlatform& get()
	{
		static SteamPlatform* s_platform = new SteamPlatform();
		return *s_platform;
	}

	// The stand-in's control functions set these under the lock.
	std::mutex m_lock;
	std::string m_folderOverride;
	std::string m_appFileOverride;
	std::string m_gameFolder;
	Switches m_switches;

	bool init();

	void shutdown();

	void runCallbacks();

	bool isRegistered(CCallbackBase* callback, int number);

	void registerCallback(CCallbackBase* callback, int number);

	void unregisterCallback(CCallbackBase* callback);

	void registerCallResult(CCallbackBase* callback, SteamAPICall_t call);

	void unregisterCallResult(CCallbackBase* callback, SteamAPICall_t call);

	std::string storeFolder() const;

	//! The game's declarations: the file given, else the game folder's, else the one beside the program.
	std::string appFile() const;

	/*! Lets `visit` see or change the account, loaded from the store for the moment when the
	 * platform is not running; a change is written back.
	 */
	void visitAccount(const std::function<void(SteamAccount&)>& visit, bool change);

	// ISteamUser

	bool BLoggedOn() override;

	CSteamID GetSteamID() override;

	// ISteamFriends

	const char* GetPersonaName() override;

	int GetFriendCount(int friendFlags) override;

	CSteamID GetFriendByIndex(int index, int friendFlags) override;

	const char* GetFriendPersonaName(CSteamID friendId) override;

	// ISteamApps

	const char* GetCurrentGameLanguage() override;

	// ISteamUserStats

	bool RequestCurrentStats() override;

	bool GetStat(const char* name, float* value) override;

	bool SetStat(const char* name, float value) override;

	bool GetAchievement(const char* name, bool* achieved) override;

	bool SetAchievement(const char* name) override;

	bool ClearAchievement(const char* name) override;

	bool StoreStats() override;

	SteamAPICall_t FindOrCreateLeaderboard(const char* name, ELeaderboardSortMethod sortMethod, ELeaderboardDisplayType displayType) override;

	const char* GetLeaderboardName(SteamLeaderboard_t leaderboard) override;

	SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t leaderboard, ELeaderboardDataRequest request, int rangeStart, int rangeEnd) override;

	bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int index, LeaderboardEntry_t* entry, int32* details, int detailsMax) override;

	SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t leaderboard, ELeaderboardUploadScoreMethod method, int32 score, const int32* details, int detailCount) override;

	// ISteamRemoteStorage

	bool FileWrite(const char* name, const void* data, int32 size) override;

	int32 FileRead(const char* name, void* data, int32 size) override;

	bool FileExists(const char* name) override;

	bool FileDelete(const char* name) override;

	int32 GetFileSize(const char* name) override;

	int32 GetFileCount() override;

	const char* GetFileNameAndSize(int index, int32* size) override;

private:
	bool m_initialised = false;
	std::string m_folder;
	SteamAccount m_account;
	bool m_statsLoaded = false;
	std::map<std::string, float> m_localStats;
	std::map<std::string, bool> m_localAchievements;
	std::set<std::string> m_unstoredAchievements;
	std::deque<Answer> m_answers;
	std::vector<std::pair<CCallbackBase*, int>> m_callbacks;
	std::map<SteamAPICall_t, CCallbackBase*> m_callResults;
	SteamAPICall_t m_nextCall = 1;
	std::map<SteamLeaderboardEntries_t, std::vector<LeaderboardEntry_t>> m_downloads;
	SteamLeaderboardEntries_t m_nextEntries = 1;
	std::vector<std::string> m_listing;
	std::string m_language;
	//! The log said that a folder stands at the account's name; said again only once it was gone.
	bool m_accountFolderReported = false;
	/*! The store folder's lock (a lock file in it), while the platform runs: held for the reads at the
	 * start and while a store is being written, so that another run's start waits for this one's stores
	 * before it reads the account or the save and removes unfinished new files.
	 */
	std::unique_ptr<StoreHold> m_hold;

	SteamPlatform() = default;

	bool loggedOn() const { return m_initialised && !m_switches.loggedOff; }

	//! A known statistic's or achievement's local value; null until the statistics arrived.
	template <typename Value>
	Value* findLocal(std::map<std::string, Value>& values, const char* name)
	{
		if (!m_initialised || !m_statsLoaded || !name)
			return nullptr;
		auto it = values.find(name);
		return it != values.end() ? &it->second : nullptr;
	}

	std::string accountFile() const;

	/*! Hands the account to the store writer to put in the file's place, as every store of the
	 * stand-in; `done` learns, on the writer's thread, whether it reached the disk. A folder at the
	 * file's name is left alone with what it holds: nothing is handed over, the answer is false and
	 * the log says so.
	 */
	bool storeAccount(const SteamAccount& account, const std::string& fileName, std::function<void(bool written)> done = nullptr);

	//! Answers a store of the statistics once the writer has tried it.
	void answerStatsStored(bool written, const std::set<std::string>& achievements);

	//! Whether a stored file (a regular one, of any size) is there, as the writer's newest state has it.
	bool storedFileIsThere(const std::string& file) const;

	/*! How the stand-in puts a store of the file on the disk: durably, unless the fileSyncFails switch is
	 * on when it is written; while the platform runs, once the store folder's lock is had.
	 */
	StoreWriter::Write diskWrite(const std::string& path);

	/*! Takes the store folder's lock for the reads at the start, waiting for another run that holds it;
	 * false when the run was asked to end meanwhile.
	 */
	bool holdForReading();

	std::string remoteFolder() const;

	//! The file standing for a remote-storage name; every name stays inside the folder.
	std::string remoteFile(const char* name) const;

	SteamLeaderboard_t boardHandle(const std::string& name) const;

	SteamAccount::Board* findBoard(SteamLeaderboard_t handle);

	template <typename Payload>
	void queue(const Payload& payload, SteamAPICall_t call, bool loadsStats)
	{
		Answer answer{ Payload::k_iCallback, call, std::vector<uint8_t>(sizeof(Payload)), m_switches.answerDelay, loadsStats };
		std::memcpy(answer.payload.data(), &payload, sizeof(Payload));
		m_answers.push_back(std::move(answer));
	}

	template <typename Payload>
	SteamAPICall_t queueCall(const Payload& payload)
	{
		const SteamAPICall_t call = m_nextCall++;
		queue(payload, call, false);
		return call;
	}

	void buildListing();
};

}
