#pragma once

// The Steamworks calls the engine's online binding uses, answered by a local stand-in of the
// platform (see SteamStandIn.h for where it keeps its data and how failures are injected).
//
// As on the platform, requests that need the service answer later: each answer is queued and
// delivered only inside SteamAPI_RunCallbacks. The interface accessors always give an object;
// before SteamAPI_Init succeeded (and after SteamAPI_Shutdown) its calls answer false, zero or
// null.

#include "Platform/Steam/SteamCallback.h"
#include "Platform/Steam/SteamTypes.h"

class ISteamUser
{
public:
	virtual bool BLoggedOn() = 0;
	virtual CSteamID GetSteamID() = 0;

protected:
	~ISteamUser() = default;
};

class ISteamFriends
{
public:
	virtual const char* GetPersonaName() = 0;
	virtual int GetFriendCount(int friendFlags) = 0;
	//! An invalid identifier for an index out of range.
	virtual CSteamID GetFriendByIndex(int index, int friendFlags) = 0;
	//! "" for an identifier that is not a friend, as the platform answers "[unknown]" for strangers.
	virtual const char* GetFriendPersonaName(CSteamID friendId) = 0;

protected:
	~ISteamFriends() = default;
};

class ISteamApps
{
public:
	//! Null when the platform gives no answer.
	virtual const char* GetCurrentGameLanguage() = 0;

protected:
	~ISteamApps() = default;
};

class ISteamUserStats
{
public:
	//! Answered with callback 1101.
	virtual bool RequestCurrentStats() = 0;
	virtual bool GetStat(const char* name, float* value) = 0;
	virtual bool SetStat(const char* name, float value) = 0;
	virtual bool GetAchievement(const char* name, bool* achieved) = 0;
	virtual bool SetAchievement(const char* name) = 0;
	virtual bool ClearAchievement(const char* name) = 0;
	//! Answered with callback 1103 for each achievement newly stored, then callback 1102.
	virtual bool StoreStats() = 0;

	//! Answered with call result 1104.
	virtual SteamAPICall_t FindOrCreateLeaderboard(const char* name, ELeaderboardSortMethod sortMethod, ELeaderboardDisplayType displayType) = 0;
	//! Null for an unknown handle.
	virtual const char* GetLeaderboardName(SteamLeaderboard_t leaderboard) = 0;
	//! Answered with call result 1105; ranges are 1-based ranks, or offsets around the user.
	virtual SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t leaderboard, ELeaderboardDataRequest request, int rangeStart, int rangeEnd) = 0;
	virtual bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int index, LeaderboardEntry_t* entry, int32* details, int detailsMax) = 0;
	//! Answered with call result 1106.
	virtual SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t leaderboard, ELeaderboardUploadScoreMethod method, int32 score, const int32* details, int detailCount) = 0;

protected:
	~ISteamUserStats() = default;
};

class ISteamRemoteStorage
{
public:
	//! Replaces a file of that name.
	virtual bool FileWrite(const char* name, const void* data, int32 size) = 0;
	//! The bytes read, at most `size`; 0 when there is no such file.
	virtual int32 FileRead(const char* name, void* data, int32 size) = 0;
	virtual bool FileExists(const char* name) = 0;
	virtual bool FileDelete(const char* name) = 0;
	virtual int32 GetFileSize(const char* name) = 0;
	virtual int32 GetFileCount() = 0;
	//! Null for an index out of range; files are listed in byte order of their names.
	virtual const char* GetFileNameAndSize(int index, int32* size) = 0;

protected:
	~ISteamRemoteStorage() = default;
};

bool SteamAPI_Init();
void SteamAPI_Shutdown();
void SteamAPI_RunCallbacks();

// Crash reports: there is no crash reporter behind the stand-in, so these do nothing.
void SteamAPI_SetMiniDumpComment(const char* comment);
void SteamAPI_WriteMiniDump(uint32 exceptionCode, void* exceptionInfo, uint32 buildId);

ISteamUser* SteamUser();
ISteamFriends* SteamFriends();
ISteamApps* SteamApps();
ISteamUserStats* SteamUserStats();
ISteamRemoteStorage* SteamRemoteStorage();
