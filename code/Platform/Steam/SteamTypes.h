/*
 * Gives the online binding its shared identifiers, enumerations and result payloads. Handles and
 * call ids are all the same 64-bit integer type, so the compiler does not notice one passed for
 * another. CSteamID packs four fields into one integer; its packing constructor and its getters
 * rely on the same shifts and masks and have to change together. Each callback payload names its
 * callback number as a static constant, which takes no room in the payload itself.
 */
#pragma once

// Basic Steamworks types, result codes, callback payloads and enumerations the engine's online
// binding uses, with the values the platform gives them. Payloads are plain structures copied
// by value into the callback queue.

#include <cstdint>

using uint8 = std::uint8_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;

using SteamAPICall_t = uint64;
using SteamLeaderboard_t = uint64;
using SteamLeaderboardEntries_t = uint64;
using UGCHandle_t = uint64;
using AppId_t = uint32;

const SteamAPICall_t k_uAPICallInvalid = 0;

enum EResult : int32
{
	k_EResultOK = 1,
	k_EResultFail = 2,
	k_EResultNoConnection = 3,
	k_EResultInvalidParam = 8,
	k_EResultAccessDenied = 15,
	k_EResultTimeout = 16
};

enum EAccountType : int32
{
	k_EAccountTypeInvalid = 0,
	k_EAccountTypeIndividual = 1,
	k_EAccountTypeClan = 7,
	// An upper bound for range checks, one past the valid values, not an account type of its own.
	k_EAccountTypeMax = 11
};

enum EUniverse : int32
{
	k_EUniverseInvalid = 0,
	k_EUniversePublic = 1,
	k_EUniverseMax = 6
};

enum EFriendFlags : int32
{
	k_EFriendFlagNone = 0,
	k_EFriendFlagImmediate = 4,
	// Covers the low 16 bits, so a test against it also matches the Immediate bit.
	k_EFriendFlagAll = 0xFFFF
};

enum ELeaderboardSortMethod : int32
{
	k_ELeaderboardSortMethodNone = 0,
	k_ELeaderboardSortMethodAscending = 1,
	k_ELeaderboardSortMethodDescending = 2
};

enum ELeaderboardDisplayType : int32
{
	k_ELeaderboardDisplayTypeNone = 0,
	k_ELeaderboardDisplayTypeNumeric = 1,
	k_ELeaderboardDisplayTypeTimeSeconds = 2,
	k_ELeaderboardDisplayTypeTimeMilliSeconds = 3
};

enum ELeaderboardDataRequest : int32
{
	k_ELeaderboardDataRequestGlobal = 0,
	k_ELeaderboardDataRequestGlobalAroundUser = 1,
	k_ELeaderboardDataRequestFriends = 2,
	k_ELeaderboardDataRequestUsers = 3
};

enum ELeaderboardUploadScoreMethod : int32
{
	k_ELeaderboardUploadScoreMethodNone = 0,
	k_ELeaderboardUploadScoreMethodKeepBest = 1,
	k_ELeaderboardUploadScoreMethodForceUpdate = 2
};

/*! A platform account identifier: account number in bits 0-31, instance in bits 32-51,
 * account type in bits 52-55, universe in bits 56-63.
 */
class CSteamID
{
public:
	CSteamID() = default;

	explicit CSteamID(uint64 value) : m_value(value) {}

	// The masks cut an oversized instance, type or universe to its own bits instead of letting it
	// spill into a neighbouring field. Each part is widened to 64 bits first, since shifting a
	// 32-bit value that far is undefined. Account 5, instance 1, public universe and individual
	// type give 0x0110000100000005.
	CSteamID(uint32 accountId, uint32 instance, EUniverse universe, EAccountType type)
		: m_value(uint64(accountId) | (uint64(instance & 0xFFFFFu) << 32) | (uint64(type & 0xF) << 52) | (uint64(universe & 0xFF) << 56))
	{
	}

	uint64 ConvertToUint64() const { return m_value; }

	uint32 GetAccountID() const { return uint32(m_value); }

	// After narrowing, the top 12 bits still hold type and universe; the mask removes them.
	uint32 GetUnAccountInstance() const { return uint32(m_value >> 32) & 0xFFFFFu; }

	EAccountType GetEAccountType() const { return EAccountType((m_value >> 52) & 0xF); }

	EUniverse GetEUniverse() const { return EUniverse((m_value >> 56) & 0xFF); }

	//! The platform's validity rule for identifiers.
	bool IsValid() const;

	// All four fields count: one account number under two instances makes two different
	// identifiers.
	bool operator==(const CSteamID& other) const { return m_value == other.m_value; }

private:
	uint64 m_value = 0;
};

struct UserStatsReceived_t
{
	static constexpr int k_iCallback = 1101;
	uint64 m_nGameID;
	EResult m_eResult;
	CSteamID m_steamIDUser;
};

// The fields have no initialisers, so a payload declared without braces holds indeterminate
// values.
struct UserStatsStored_t
{
	static constexpr int k_iCallback = 1102;
	uint64 m_nGameID;
	EResult m_eResult;
};

struct UserAchievementStored_t
{
	static constexpr int k_iCallback = 1103;
	uint64 m_nGameID;
	bool m_bGroupAchievement;
	char m_rgchAchievementName[128];
	uint32 m_nCurProgress;
	uint32 m_nMaxProgress;
};

struct LeaderboardFindResult_t
{
	static constexpr int k_iCallback = 1104;
	SteamLeaderboard_t m_hSteamLeaderboard;
	uint8 m_bLeaderboardFound;
};

struct LeaderboardScoresDownloaded_t
{
	static constexpr int k_iCallback = 1105;
	SteamLeaderboard_t m_hSteamLeaderboard;
	SteamLeaderboardEntries_t m_hSteamLeaderboardEntries;
	int32 m_cEntryCount;
};

struct LeaderboardScoreUploaded_t
{
	static constexpr int k_iCallback = 1106;
	uint8 m_bSuccess;
	SteamLeaderboard_t m_hSteamLeaderboard;
	int32 m_nScore;
	uint8 m_bScoreChanged;
	int32 m_nGlobalRankNew;
	int32 m_nGlobalRankPrevious;
};

struct LeaderboardEntry_t
{
	CSteamID m_steamIDUser;
	int32 m_nGlobalRank;
	int32 m_nScore;
	int32 m_cDetails;
	UGCHandle_t m_hUGC;
};
