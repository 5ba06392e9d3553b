#pragma once

// Control of the local stand-in behind SteamApi.h: where it keeps its data, what the account
// holds, and switches that make the platform fail the way the engine's binding must handle.
//
// The store is a folder: the one given to setStoreFolder, else $KORVANE_STEAM_HOME, else
// $XDG_DATA_HOME/korvane/steam, else $HOME/.local/share/korvane/steam. It holds the text file
// "account.txt" (persona name, friends, known statistics and achievements with their values,
// leaderboards with their entries; see SteamAccount.h for its lines) and the folder "remote"
// with one file per remote-storage file. SteamAPI_Init reads the account; everything the
// platform would keep on its servers is handed to the program's store writer as soon as it
// changes (korvane::StoreWriter, which writes it off the caller's thread), and is on the disk
// before the change is answered as stored; reads see the newest state handed over. A folder at
// "account.txt" is never removed: while it stands, the account is read as empty and no store of it
// succeeds, which the log says. SteamAPI_Shutdown waits for every store handed over. SteamAPI_Init
// removes the new files that a process ended before they took their names ("account.txt.new",
// "remote/.new-<name>", and those numbered after them), never a folder standing at such a name.
// Runs that keep one folder meet at its lock, the file "store.lock" in it (there while held): a run
// holds it for its reads at SteamAPI_Init and while a store of its is under way, and SteamAPI_Init
// waits for another run that holds it (45 seconds at the most, said on the log and standard error)
// before it reads the account or removes a new file, which may be that run's store being flushed.
//
// The statistics and achievements the game declares to the platform, which the real service
// knows from the game's own configuration, come from the game's folder, wherever the game is
// started from: the file "steam_app.txt" in the folder given to setGameFolder (the launcher gives
// the content database's), else beside the program; setAppFile names another file instead. The
// file is in the account's line format, "stat <name> <start value>" and "achievement <name> 0".
// Each declared name the account does not list yet starts there at its start value, so a new
// account records what the game awards. A missing declaration file declares nothing.

#include <cstddef>
#include <set>
#include <string>
#include "Platform/Steam/SteamTypes.h"

namespace korvane::steam
{

/*! The largest remote-storage file written or read: the real service's own bound on one file. A file
 * past it, or anything but a regular file at a stored name, reads as missing (size 0); the account
 * and declaration files are read only as regular files of at most SteamAccount::MaxFileSize bytes.
 */
constexpr size_t MaxRemoteFileSize = 100 * 1024 * 1024;

//! The folder in use, as the next SteamAPI_Init picks it.
std::string getStoreFolder();

//! Another store folder from the next SteamAPI_Init on; empty gives the environment's choice back.
void setStoreFolder(const std::string& folder);

//! The declaration file the next SteamAPI_Init reads; empty gives the game folder's back.
void setAppFile(const std::string& fileName);

//! The game's folder, searched first for "steam_app.txt" from the next SteamAPI_Init on; empty: only the program's folder.
void setGameFolder(const std::string& folder);

//! The declaration file the next SteamAPI_Init reads.
std::string getAppFile();

struct Switches
{
	//! SteamAPI_Init answers false.
	bool initFails = false;
	//! The user is not logged on: BLoggedOn answers false.
	bool loggedOff = false;
	//! RequestCurrentStats answers false.
	bool requestStatsRefused = false;
	//! StoreStats answers false.
	bool storeStatsRefused = false;
	//! The result of callback 1101; other than k_EResultOK, no statistics arrive.
	EResult statsReceivedResult = k_EResultOK;
	//! The result of callback 1102; other than k_EResultOK, nothing is stored.
	EResult statsStoredResult = k_EResultOK;
	//! FindOrCreateLeaderboard answers the call handle 0.
	bool findCallRefused = false;
	//! DownloadLeaderboardEntries answers the call handle 0.
	bool downloadCallRefused = false;
	//! UploadLeaderboardScore answers the call handle 0.
	bool uploadCallRefused = false;
	//! Leaderboards whose find answers the leaderboard handle 0 (not found).
	std::set<std::string> boardsNotFound;
	//! Uploads are answered without success; the board keeps its entry.
	bool uploadFails = false;
	//! FileWrite answers false and leaves the file as it was.
	bool fileWriteFails = false;
	/*! The flush to disk of every store's new file fails, asked at each try: each file stays as it
	 * was, a store of the statistics or an upload is answered as failed, and a file FileWrite took is
	 * kept and tried again.
	 */
	bool fileSyncFails = false;
	//! The game language; GetCurrentGameLanguage answers null when noGameLanguage is set.
	std::string gameLanguage = "english";
	bool noGameLanguage = false;
	//! Runs of SteamAPI_RunCallbacks that pass before an answer is delivered (0: the next run).
	int32 answerDelay = 0;
};

Switches getSwitches();

void setSwitches(const Switches& switches);

//! Back to the defaults: nothing fails, language english, no delay.
void resetSwitches();

//! Waits until every store handed over so far has been tried and its answer queued, as a disk that keeps up would.
void waitForStores();

// Account contents, for setting up a store. Each writes the account through at once.

//! Makes the statistic known (name as the game configures it on the platform) with a value.
void defineStat(const std::string& name, float value);

//! Makes the achievement known, achieved or not.
void defineAchievement(const std::string& name, bool achieved);

void setPersonaName(const std::string& name);

void addFriend(CSteamID id, const std::string& name);

//! The current user's identifier.
CSteamID getUserId();

//! Enters or replaces one user's score on a leaderboard, creating it (descending, numeric).
void setLeaderboardEntry(const std::string& leaderboard, CSteamID user, int32 score);

}
