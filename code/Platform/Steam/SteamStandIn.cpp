#include "Core/Io/StoreWriter.h"
#include "Platform/Steam/SteamPlatform.h"

namespace korvane::steam
{

std::string getStoreFolder()
{
	SteamPlatform& standIn = SteamPlatform::get();
	std::lock_guard<std::mutex> lock(standIn.m_lock);
	return standIn.storeFolder();
}

void setStoreFolder(const std::string& folder)
{
	SteamPlatform& standIn = SteamPlatform::get();
	std::lock_guard<std::mutex> lock(standIn.m_lock);
	standIn.m_folderOverride = folder;
}

void setAppFile(const std::string& fileName)
{
	SteamPlatform& standIn = SteamPlatform::get();
	std::lock_guard<std::mutex> lock(standIn.m_lock);
	standIn.m_appFileOverride = fileName;
}

void setGameFolder(const std::string& folder)
{
	SteamPlatform& standIn = SteamPlatform::get();
	std::lock_guard<std::mutex> lock(standIn.m_lock);
	standIn.m_gameFolder = folder;
}

std::string getAppFile()
{
	SteamPlatform& standIn = SteamPlatform::get();
	std::lock_guard<std::mutex> lock(standIn.m_lock);
	return standIn.appFile();
}

Switches getSwitches()
{
	SteamPlatform& standIn = SteamPlatform::get();
	std::lock_guard<std::mutex> lock(standIn.m_lock);
	return standIn.m_switches;
}

void setSwitches(const Switches& switches)
{
	SteamPlatform& standIn = SteamPlatform::get();
	std::lock_guard<std::mutex> lock(standIn.m_lock);
	standIn.m_switches = switches;
}

void resetSwitches()
{
	setSwitches(Switches());
}

void waitForStores()
{
	StoreWriter::get().waitIdle();
}

void defineStat(const std::string& name, float value)
{
	if (SteamAccount::isStorableName(name))
		SteamPlatform::get().visitAccount([&](SteamAccount& account) { account.stats[name] = value; }, true);
}

void defineAchievement(const std::string& name, bool achieved)
{
	if (SteamAccount::isStorableName(name))
		SteamPlatform::get().visitAccount([&](SteamAccount& account) { account.achievements[name] = achieved; }, true);
}

void setPersonaName(const std::string& name)
{
	if (SteamAccount::isStorableName(name))
		SteamPlatform::get().visitAccount([&](SteamAccount& account) { account.personaName = name; }, true);
}

void addFriend(CSteamID id, const std::string& name)
{
	if (SteamAccount::isStorableName(name))
		SteamPlatform::get().visitAccount([&](SteamAccount& account) { account.friends.push_back({ id.ConvertToUint64(), name }); }, true);
}

CSteamID getUserId()
{
	CSteamID id;
	SteamPlatform::get().visitAccount([&](SteamAccount& account) { id = CSteamID(account.userId); }, false);
	return id;
}

void setLeaderboardEntry(const std::string& leaderboard, CSteamID user, int32 score)
{
	if (!SteamAccount::isStorableName(leaderboard))
		return;
	SteamPlatform::get().visitAccount([&](SteamAccount& account) {
		SteamAccount::Board* board = account.findBoard(leaderboard);
		if (!board)
		{
			account.boards.push_back({ leaderboard, k_ELeaderboardSortMethodDescending, k_ELeaderboardDisplayTypeNumeric, {} });
			board = &account.boards.back();
		}
		board->setScore(user.ConvertToUint64(), score);
	}, true);
}

}

using korvane::steam::SteamPlatform;

bool CSteamID::IsValid() const
{
	const EAccountType type = GetEAccountType();
	const EUniverse universe = GetEUniverse();
	if (type <= k_EAccountTypeInvalid || type >= k_EAccountTypeMax)
		return false;
	if (universe <= k_EUniverseInvalid || universe >= k_EUniverseMax)
		return false;
	if (type == k_EAccountTypeIndividual && (GetAccountID() == 0 || GetUnAccountInstance() != 1))
		return false;
	if (type == k_EAccountTypeClan && (GetAccountID() == 0 || GetUnAccountInstance() != 0))
		return false;
	return true;
}

bool SteamAPI_Init() { return SteamPlatform::get().init(); }
void SteamAPI_Shutdown() { SteamPlatform::get().shutdown(); }
void SteamAPI_RunCallbacks() { SteamPlatform::get().runCallbacks(); }

void SteamAPI_SetMiniDumpComment(const char*) {}
void SteamAPI_WriteMiniDump(uint32, void*, uint32) {}

void SteamAPI_RegisterCallback(CCallbackBase* callback, int callbackNumber) { SteamPlatform::get().registerCallback(callback, callbackNumber); }
void SteamAPI_UnregisterCallback(CCallbackBase* callback) { SteamPlatform::get().unregisterCallback(callback); }
void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call) { SteamPlatform::get().registerCallResult(callback, call); }
void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call) { SteamPlatform::get().unregisterCallResult(callback, call); }

ISteamUser* SteamUser() { return &SteamPlatform::get(); }
ISteamFriends* SteamFriends() { return &SteamPlatform::get(); }
ISteamApps* SteamApps() { return &SteamPlatform::get(); }
ISteamUserStats* SteamUserStats() { return &SteamPlatform::get(); }
ISteamRemoteStorage* SteamRemoteStorage() { return &SteamPlatform::get(); }
