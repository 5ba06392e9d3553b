#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <pwd.h>
#include <unistd.h>
#include "Core/Assert.h"
#include "Core/Io/FileReplacement.h"
#include "Core/Io/RegularFile.h"
#include "Core/Io/StoreWriter.h"
#include "Core/Log/Log.h"
#include "Core/System/NativeString.h"
#include "Platform/Steam/SteamPlatform.h"

namespace korvane::steam
{
namespace
{

const AppId_t GameId = 0;
const char* const AccountFileName = "account.txt";
const char* const RemoteFolderName = "remote";
const char* const AppFileName = "steam_app.txt";
// The store folder's lock file, which every run of the user that keeps this folder meets at.
const char* const LockFileName = "store.lock";

/* How long a start or a store waits for another run that holds the store folder's lock: as long as
 * that run's end may take with its stores (the launcher's bound on an end, with a menu's fade before
 * it), and a little more.
 */
constexpr std::chrono::seconds OtherRunWait{ 45 };

/*! A stored file's size, the newest handed to the writer: 0 for what is not read as one (missing,
 * not a regular file, past the bound).
 */
int32 storedFileSize(const std::string& file)
{
	uint64_t size = 0;
	return StoreWriter::get().examine(file, MaxRemoteFileSize, size) == RegularFileRead::Read ? int32(size) : 0;
}

std::string homeFolder()
{
	if (const char* home = std::getenv("HOME"); home && *home)
		return home;
	std::vector<char> buffer(16384);
	passwd entry{};
	passwd* found = nullptr;
	if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
		return found->pw_dir;
	return ".";
}

std::string systemUserName()
{
	std::vector<char> buffer(16384);
	passwd entry{};
	passwd* found = nullptr;
	if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name && *found->pw_name)
		return found->pw_name;
	if (const char* user = std::getenv("USER"); user && *user)
		return user;
	return "Player";
}

/*! Remote-storage names are free text; as file names every byte outside a small safe set is
 * written as %XX, a leading dot included, so no name reaches outside the folder or hides.
 */
std::string encodeFileName(const std::string& name)
{
	static const char* const Hex = "0123456789ABCDEF";
	std::string out;
	for (size_t i = 0; i < name.size(); ++i)
	{
		const unsigned char c = static_cast<unsigned char>(name[i]);
		const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || (c == '.' && i > 0);
		if (safe)
			out += char(c);
		else
		{
			out += '%';
			out += Hex[c >> 4];
			out += Hex[c & 15];
		}
	}
	return out;
}

//! A write in progress: its file is renamed to the stored name once complete.
const char* const TemporaryPrefix = "/.new-";

//! The writer's write for a disk that cannot flush (the fileSyncFails switch): the target stays as it was.
bool writeWithFailingSync(const std::string& path, const std::string& temporaryPath, const std::vector<uint8_t>& bytes, std::wstring& outReason)
{
	FileReplacement replacement(path, temporaryPath);
	replacement.write(bytes.data(), bytes.size());
	outReason = L"flushing its new file to the disk failed (the stand-in's switch)";
	return false;
}

/*! Every store of the stand-in, a remote-storage file or the account, is handed to the program's
 * store writer: the new bytes are on the disk before they take the name, and the name change is on
 * the disk before the store is answered, so a power cut leaves the old file or the new one; the
 * caller's thread does not wait for the disk.
 */
void handToWriter(const std::string& path, const std::string& temporaryPath, const void* data, size_t size, StoreWriter::Write write,
	StoreWriter::Done done = nullptr)
{
	const uint8_t* bytes = static_cast<const uint8_t*>(data);
	StoreWriter::get().store(path, temporaryPath, std::vector<uint8_t>(bytes, bytes + size), std::move(done), std::move(write));
}

//! An upload's answer when its entry is not kept: nothing changed, the rank as it was.
void failUpload(LeaderboardScoreUploaded_t& answer)
{
	answer.m_bSuccess = 0;
	answer.m_bScoreChanged = 0;
	answer.m_nGlobalRankNew = answer.m_nGlobalRankPrevious;
}

int hexValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

//! False for a name that encodeFileName cannot have made.
bool decodeFileName(const std::string& file, std::string& outName)
{
	outName.clear();
	for (size_t i = 0; i < file.size(); ++i)
	{
		if (file[i] != '%')
		{
			outName += file[i];
			continue;
		}
		if (i + 2 >= file.size())
			return false;
		const int high = hexValue(file[i + 1]);
		const int low = hexValue(file[i + 2]);
		if (high < 0 || low < 0)
			return false;
		outName += char(high * 16 + low);
		i += 2;
	}
	return !outName.empty() && encodeFileName(outName) == file;
}

}

bool SteamPlatform::init()
{
	std::lock_guard<std::mutex> lock(m_lock);
	if (m_switches.initFails)
		return false;
	if (m_initialised)
		return true;
	m_folder = storeFolder();
	std::error_code error;
	std::filesystem::create_directories(std::filesystem::path(m_folder) / RemoteFolderName, error);
	if (error)
		return false;
	// Before the account is read and unfinished new files are removed: another run's store under way
	// (its save at the end of a level, its account) is on the disk first.
	m_hold = std::make_unique<StoreHold>(m_folder + "/" + LockFileName, L"Steam stand-in; files in \"" + core::nativeToWide(m_folder) + L"\"", OtherRunWait);
	// A run asked to end while it waits does not start: it has read nothing it could store over another run's files.
	if (!holdForReading() || !m_account.load(accountFile()))
	{
		m_hold.reset();
		return false;
	}
	// The game's declared statistics and achievements, at their start values where the account has none yet.
	SteamAccount declared;
	declared.load(appFile());
	m_account.stats.merge(declared.stats);
	for (const auto& [name, achieved] : declared.achievements)
		m_account.achievements.emplace(name, false);
	if (m_account.personaName.empty())
		m_account.personaName = systemUserName();
	removeUnfinishedReplacements(accountFile());
	removeUnfinishedWrites(remoteFolder(), [](const std::string& file) { return file.rfind(TemporaryPrefix + 1, 0) == 0; });
	m_hold->readingDone();
	m_initialised = true;
	return true;
}

bool SteamPlatform::holdForReading()
{
	using Clock = StoreHold::Clock;
	const StoreHold::Taken first = m_hold->holdForReading(Clock::now());
	if (first != StoreHold::Taken::HeldElsewhere)
		return first != StoreHold::Taken::RunEnds;
	const std::wstring folder = core::nativeToWide(m_folder);
	log::info << L"Steam stand-in; files in \"" << folder << L"\" are being stored by another run of the game; waiting until it is done" << Endl;
	core::writeStandardError(L"Waiting for another run of the game to store the player's files (the online stand-in's, in \"" + folder + L"\")");
	switch (m_hold->holdForReading(Clock::now() + OtherRunWait))
	{
	case StoreHold::Taken::RunEnds:
		log::info << L"Steam stand-in; the run was asked to end while it waited for another run's stores; not started" << Endl;
		core::writeStandardError(L"Asked to end while waiting for another run of the game; ending");
		return false;
	case StoreHold::Taken::HeldElsewhere:
		log::warning << L"Steam stand-in; files in \"" << folder << L"\" are still held by another run of the game; reading them as they are" << Endl;
		core::writeStandardError(L"The other run of the game still holds the player's files; going on without waiting longer");
		return true;
	default:
		core::writeStandardError(L"The other run of the game has stored the player's files; going on");
		return true;
	}
}

void SteamPlatform::shutdown()
{
	std::string folder;
	{
		std::lock_guard<std::mutex> lock(m_lock);
		if (m_initialised)
			folder = m_folder;
	}
	// Every store handed over is on the disk, and answered, before the platform lets go of the account;
	// the answers take the lock, so it is not held meanwhile. Only the platform's own files are given
	// up when they still fail: the program's other stores (its settings) wait for its end. A platform
	// that never started handed nothing over, and gives nothing up.
	if (!folder.empty())
		StoreWriter::get().finish(folder);
	std::lock_guard<std::mutex> lock(m_lock);
	// A store given up is let go of with the rest: the next start reads what is on the disk.
	m_hold.reset();
	m_initialised = false;
	m_answers.clear();
	m_downloads.clear();
	m_statsLoaded = false;
	m_localStats.clear();
	m_localAchievements.clear();
	m_unstoredAchievements.clear();
	m_listing.clear();
}

void SteamPlatform::runCallbacks()
{
	std::vector<Answer> due;
	{
		std::lock_guard<std::mutex> lock(m_lock);
		for (auto it = m_answers.begin(); it != m_answers.end();)
		{
			// A request's answer waits for its call result, as the service keeps it until it is
			// fetched: a caller registers only once the request has returned, and a run on another
			// thread may come first.
			const bool claimed = it->call == k_uAPICallInvalid || m_callResults.count(it->call) != 0;
			if (it->runsLeft <= 0 && claimed)
			{
				due.push_back(std::move(*it));
				it = m_answers.erase(it);
				continue;
			}
			if (it->runsLeft > 0)
				--it->runsLeft;
			++it;
		}
	}

	for (Answer& answer : due)
	{
		std::vector<CCallbackBase*> targets;
		{
			std::lock_guard<std::mutex> lock(m_lock);
			if (!m_initialised)
				return;
			if (answer.loadsStats)
			{
				m_localStats = m_account.stats;
				m_localAchievements = m_account.achievements;
				m_unstoredAchievements.clear();
				m_statsLoaded = true;
			}
			if (answer.call != k_uAPICallInvalid)
			{
				// A call result is answered once: it is unregistered before it runs.
				auto it = m_callResults.find(answer.call);
				if (it != m_callResults.end())
				{
					targets.push_back(it->second);
					m_callResults.erase(it);
				}
			}
			else
			{
				for (const auto& [callback, number] : m_callbacks)
				{
					if (number == answer.number)
						targets.push_back(callback);
				}
			}
		}
		for (CCallbackBase* callback : targets)
		{
			if (answer.call != k_uAPICallInvalid)
				callback->Run(answer.payload.data(), false, answer.call);
			else if (isRegistered(callback, answer.number))
				callback->Run(answer.payload.data());
		}
	}
}

bool SteamPlatform::isRegistered(CCallbackBase* callback, int number)
{
	std::lock_guard<std::mutex> lock(m_lock);
	for (const auto& [registered, registeredNumber] : m_callbacks)
	{
		if (registered == callback && registeredNumber == number)
			return true;
	}
	return false;
}

void SteamPlatform::registerCallback(CCallbackBase* callback, int number)
{
	std::lock_guard<std::mutex> lock(m_lock);
	m_callbacks.emplace_back(callback, number);
}

void SteamPlatform::unregisterCallback(CCallbackBase* callback)
{
	std::lock_guard<std::mutex> lock(m_lock);
	std::erase_if(m_callbacks, [&](const auto& entry) { return entry.first == callback; });
}

void SteamPlatform::registerCallResult(CCallbackBase* callback, SteamAPICall_t call)
{
	std::lock_guard<std::mutex> lock(m_lock);
	m_callResults[call] = callback;
}

void SteamPlatform::unregisterCallResult(CCallbackBase* callback, SteamAPICall_t call)
{
	std::lock_guard<std::mutex> lock(m_lock);
	auto it = m_callResults.find(call);
	if (it != m_callResults.end() && it->second == callback)
	{
		m_callResults.erase(it);
		// Given up by its caller: the answer is not kept for anyone else.
		std::erase_if(m_answers, [&](const Answer& answer) { return answer.call == call; });
	}
}

std::string SteamPlatform::appFile() const
{
	if (!m_appFileOverride.empty())
		return m_appFileOverride;
	std::error_code error;
	if (!m_gameFolder.empty() && std::filesystem::exists(std::filesystem::path(m_gameFolder) / AppFileName, error))
		return (std::filesystem::path(m_gameFolder) / AppFileName).string();
	// Never the working folder: what the game declares must not depend on where it was started.
	const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
	return error ? std::string() : (program.parent_path() / AppFileName).string();
}

std::string SteamPlatform::storeFolder() const
{
	if (!m_folderOverride.empty())
		return m_folderOverride;
	if (const char* folder = std::getenv("KORVANE_STEAM_HOME"); folder && *folder)
		return folder;
	// The XDG rule: a relative data home is ignored.
	if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
		return std::string(data) + "/korvane/steam";
	return homeFolder() + "/.local/share/korvane/steam";
}

void SteamPlatform::visitAccount(const std::function<void(SteamAccount&)>& visit, bool change)
{
	{
		std::lock_guard<std::mutex> lock(m_lock);
		if (m_initialised)
		{
			visit(m_account);
			if (change)
				storeAccount(m_account, accountFile());
		}
		else
		{
			const std::string folder = storeFolder();
			SteamAccount account;
			account.load(folder + "/" + AccountFileName);
			visit(account);
			if (change)
			{
				std::error_code error;
				std::filesystem::create_directories(folder, error);
				storeAccount(account, folder + "/" + AccountFileName);
			}
		}
	}
	// Written through at once, as the control functions promise; answers of earlier stores take the lock.
	if (change)
		StoreWriter::get().waitIdle();
}

bool SteamPlatform::BLoggedOn()
{
	std::lock_guard<std::mutex> lock(m_lock);
	return loggedOn();
}

CSteamID SteamPlatform::GetSteamID()
{
	std::lock_guard<std::mutex> lock(m_lock);
	return m_initialised ? CSteamID(m_account.userId) : CSteamID();
}

const char* SteamPlatform::GetPersonaName()
{
	std::lock_guard<std::mutex> lock(m_lock);
	return m_initialised ? m_account.personaName.c_str() : "";
}

int SteamPlatform::GetFriendCount(int friendFlags)
{
	std::lock_guard<std::mutex> lock(m_lock);
	if (!m_initialised || (friendFlags & k_EFriendFlagImmediate) == 0)
		return 0;
	return int(m_account.friends.size());
}

CSteamID SteamPlatform::GetFriendByIndex(int index, int friendFlags)
{
	std::lock_guard<std::mutex> lock(m_lock);
	if (!m_initialised || (friendFlags & k_EFriendFlagImmediate) == 0 || index < 0 || size_t(index) >= m_account.friends.size())
		return CSteamID();
	return CSteamID(m_account.friends[size_t(index)].id);
}

const char* SteamPlatform::GetFriendPersonaName(CSteamID friendId)
{
	std::lock_guard<std::mutex> lock(m_lock);
	if (m_initialised)
	{
		for (const SteamAccount::Friend& f : m_account.friends)
		{
			if (f.id == friendId.ConvertToUint64())
				return f.name.c_str();
		}
	}
	return "";
}

const char* SteamPlatform::GetCurrentGameLanguage()
{
	std::lock_guard<std::mutex> lock(m_lock);
	if (!m_initialised || m_switches.noGameLanguage)
		return nullptr;
	m_language = m_switches.gameLanguage;
	return m_language.c_str();
}

bool SteamPlatform::RequestCurrentStats()
{
	std::lock_guard<std::mutex> lock(m_lock);
	if (!loggedOn() || m_switches.requestStatsRefused)
		return false;
	UserStatsReceived_t answer{};
	answer.m_nGameID = GameId;
	answer.m_eResult = m_switches.statsReceivedResult;
	answer.m_steamIDUser = CSteamID(m_account.userId);
	queue(answer, k_uAPICallInvalid, answer.m_eResult == k_EResultOK);
	return true;
}

bool SteamPlatform::GetStat(const char* name, float* value)
{
	std::lock_guard<std::mutex> lock(m_lock);
	const float* found = findLocal(m_localStats, name);
	if (!found || !value)
		return false;
	*value = *found;
	return true;
}

bool SteamPlatform::SetStat(const char* name, float value)
{
	std::lock_guard<std::mutex> lock(m_lock);
	float* found = findLocal(m_localStats, name);
	if (found)
		*found = value;
	return found != nullptr;
}

bool SteamPlatform::GetAchievement(const char* name, bool* achieved)
{
	std::lock_guard<std::mutex> lock(m_lock);
	const bool* found = findLocal(m_localAchievements, name);
	if (!found || !achieved)
		return false;
	*achieved = *found;
	return true;
}

bool SteamPlatform::SetAchievement(const char* name)
{
	std::lock_guard<std::mutex> lock(m_lock);
	bool* found = findLocal(m_localAchievements, name);
	if (!found)
		return false;
	if (!*found)
		m_unstoredAchievements.insert(name);
	*found = true;
	return true;
}

bool SteamPlatform::ClearAchievement(const char* name)
{
	std::lock_guard<std::mutex> lock(m_lock);
	bool* found = findLocal(m_localAchievements, name);
	if (!found)
		return false;
	*found = false;
	m_unstoredAchievements.erase(name);
	return true;
}

bool SteamPlatform::StoreStats()
{
	std::lock_guard<std::mutex> lock(m_lock);
	if (!loggedOn() || !m_statsLoaded || m_switches.storeStatsRefused)
		return false;
	EResult result = m_switches.statsStoredResult;
	if (result == k_EResultOK)
	{
		SteamAccount stored = m_account;
		for (const auto& [name, value] : m_localStats)
			stored.stats[name] = value;
		for (const auto& [name, achieved] : m_localAchievements)
			stored.achievements[name] = achieved;
		// Answered once the writer has it on the disk, or has failed to.
		std::set<std::string> achievements = std::move(m_unstoredAchievements);
		m_unstoredAchievements.clear();
		auto answer = [this, achievements](bool written) { answerStatsStored(written, achievements); };
		if (storeAccount(stored, accountFile(), answer))
		{
			m_account = std::move(stored);
			return true;
		}
		m_unstoredAchievements = std::move(achievements);
		result = k_EResultFail;
	}
	UserStatsStored_t answer{};
	answer.m_nGameID = GameId;
	answer.m_eResult = result;
	queue(answer, k_uAPICallInvalid, false);
	return true;
}

void SteamPlatform::answerStatsStored(bool written, const std::set<std::string>& achievements)
{
	std::lock_guard<std::mutex> lock(m_lock);
	if (!m_initialised)
		return;
	if (written)
	{
		for (const std::string& name : achievements)
		{
			UserAchievementStored_t stored{};
			stored.m_nGameID = GameId;
			std::strncpy(stored.m_rgchAchievementName, name.c_str(), sizeof(stored.m_rgchAchievementName) - 1);
			queue(stored, k_uAPICallInvalid, false);
		}
	}
	else
		m_unstoredAchievements.insert(achievements.begin(), achievements.end());
	UserStatsStored_t answer{};
	answer.m_nGameID = GameId;
	answer.m_eResult = written ? k_EResultOK : k_EResultFail;
	queue(answer, k_uAPICallInvalid, false);
}

SteamAPICall_t SteamPlatform::FindOrCreateLeaderboard(const char* name, ELeaderboardSortMethod sortMethod, ELeaderboardDisplayType displayType)
{
	std::lock_guard<std::mutex> lock(m_lock);
	if (!m_initialised || !name || m_switches.findCallRefused)
		return k_uAPICallInvalid;
	LeaderboardFindResult_t answer{};
	if (SteamAccount::isStorableName(name) && m_switches.boardsNotFound.count(name) == 0)
	{
		if (!m_account.findBoard(name))
		{
			m_account.boards.push_back({ name, sortMethod, displayType, {} });
			storeAccount(m_account, accountFile());
		}
		answer.m_hSteamLeaderboard = boardHandle(name);
		answer.m_bLeaderboardFound = 1;
	}
	return queueCall(answer);
}

const char* SteamPlatform::GetLeaderboardName(SteamLeaderboard_t leaderboard)
{
	std::lock_guard<std::mutex> lock(m_lock);
	const SteamAccount::Board* board = findBoard(leaderboard);
	return board ? board->name.c_str() : nullptr;
}

SteamAPICall_t SteamPlatform::DownloadLeaderboardEntries(SteamLeaderboard_t leaderboard, ELeaderboardDataRequest request, int rangeStart, int rangeEnd)
{
	std::lock_guard<std::mutex> lock(m_lock);
	const SteamAccount::Board* board = findBoard(leaderboard);
	if (!board || m_switches.downloadCallRefused)
		return k_uAPICallInvalid;

	const std::vector<SteamAccount::Entry> ranked = board->ranked();
	int64_t first = 0;
	int64_t last = -1;
	if (request == k_ELeaderboardDataRequestGlobal)
	{
		first = rangeStart;
		last = rangeEnd;
	}
	else if (request == k_ELeaderboardDataRequestGlobalAroundUser)
	{
		const int32 rank = board->rankOf(m_account.userId);
		if (rank > 0)
		{
			first = int64_t(rank) + rangeStart;
			last = int64_t(rank) + rangeEnd;
		}
	}
	std::vector<LeaderboardEntry_t> entries;
	for (int64_t rank = std::max<int64_t>(first, 1); rank <= last && rank <= int64_t(ranked.size()); ++rank)
	{
		LeaderboardEntry_t entry{};
		entry.m_steamIDUser = CSteamID(ranked[size_t(rank - 1)].user);
		entry.m_nGlobalRank = int32(rank);
		entry.m_nScore = ranked[size_t(rank - 1)].score;
		entries.push_back(entry);
	}

	LeaderboardScoresDownloaded_t answer{};
	answer.m_hSteamLeaderboard = leaderboard;
	answer.m_hSteamLeaderboardEntries = m_nextEntries++;
	answer.m_cEntryCount = int32(entries.size());
	m_downloads[answer.m_hSteamLeaderboardEntries] = std::move(entries);
	return queueCall(answer);
}

bool SteamPlatform::GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int index, LeaderboardEntry_t* entry, int32* details, int detailsMax)
{
	std::lock_guard<std::mutex> lock(m_lock);
	auto it = m_downloads.find(entries);
	if (!entry || it == m_downloads.end() || index < 0 || size_t(index) >= it->second.size())
		return false;
	*entry = it->second[size_t(index)];
	return true;
}

SteamAPICall_t SteamPlatform::UploadLeaderboardScore(SteamLeaderboard_t leaderboard, ELeaderboardUploadScoreMethod method, int32 score, const int32* details, int detailCount)
{
	std::lock_guard<std::mutex> lock(m_lock);
	SteamAccount::Board* board = findBoard(leaderboard);
	if (!board || m_switches.uploadCallRefused)
		return k_uAPICallInvalid;

	LeaderboardScoreUploaded_t answer{};
	answer.m_hSteamLeaderboard = leaderboard;
	answer.m_nScore = score;
	answer.m_nGlobalRankPrevious = board->rankOf(m_account.userId);
	answer.m_nGlobalRankNew = answer.m_nGlobalRankPrevious;
	const SteamAPICall_t call = m_nextCall++;
	if (!m_switches.uploadFails)
	{
		const SteamAccount::Entry* old = board->find(m_account.userId);
		bool better = !old;
		if (old && method == k_ELeaderboardUploadScoreMethodKeepBest)
			better = board->sortMethod == k_ELeaderboardSortMethodAscending ? score < old->score : score > old->score;
		const SteamAccount::Board before = *board;
		if (better || method == k_ELeaderboardUploadScoreMethodForceUpdate)
		{
			answer.m_bScoreChanged = !old || old->score != score;
			board->setScore(m_account.userId, score);
		}
		answer.m_bSuccess = 1;
		answer.m_nGlobalRankNew = board->rankOf(m_account.userId);
		// Answered once the writer has the entry on the disk; one it failed to write is answered as
		// failed, the board keeping it for the writer's retry.
		auto written = [this, answer, call](bool stored) mutable {
			std::lock_guard<std::mutex> lock(m_lock);
			if (!m_initialised)
				return;
			if (!stored)
				failUpload(answer);
			queue(answer, call, false);
		};
		if (storeAccount(m_account, accountFile(), written))
			return call;
		// An entry that cannot be written while a folder stands at the account's name is taken back.
		*board = before;
		failUpload(answer);
	}
	queue(answer, call, false);
	return call;
}

bool SteamPlatform::FileWrite(const char* name, const void* data, int32 size)
{
	std::lock_guard<std::mutex> lock(m_lock);
	if (!m_initialised || !name || !*name || size < 0 || size_t(size) > MaxRemoteFileSize || (size > 0 && !data) || m_switches.fileWriteFails)
		return false;
	// Taken: reads see it from now on, and the writer keeps it until it is on the disk (a folder at its
	// name, a disk that fails), trying again later and at the end.
	handToWriter(remoteFile(name), remoteFolder() + TemporaryPrefix + encodeFileName(name), data, size_t(size), diskWrite(remoteFile(name)));
	return true;
}

int32 SteamPlatform::FileRead(const char* name, void* data, int32 size)
{
	std::lock_guard<std::mutex> lock(m_lock);
	if (!m_initialised || !name || !*name || !data || size <= 0)
		return 0;
	std::vector<uint8_t> bytes;
	if (StoreWriter::get().read(remoteFile(name), MaxRemoteFileSize, bytes) != RegularFileRead::Read)
		return 0;
	const size_t count = std::min(bytes.size(), size_t(size));
	std::memcpy(data, bytes.data(), count);
	return int32(count);
}

bool SteamPlatform::FileExists(const char* name)
{
	std::lock_guard<std::mutex> lock(m_lock);
	return m_initialised && name && *name && storedFileIsThere(remoteFile(name));
}

bool SteamPlatform::FileDelete(const char* name)
{
	std::lock_guard<std::mutex> lock(m_lock);
	if (!m_initialised || !name || !*name || !storedFileIsThere(remoteFile(name)))
		return false;
	// After the stores handed over before it. The storage has no rename, so a copy of the file is
	// one of them in this folder: the original goes only once each of those is on the disk.
	const std::string file = remoteFile(name);
	std::vector<std::string> copies;
	for (const auto& [pending, written] : StoreWriter::get().pendingIn(remoteFolder()))
	{
		if (written && remoteFolder() + "/" + pending != file)
			copies.push_back(remoteFolder() + "/" + pending);
	}
	StoreWriter::get().remove(file, nullptr, std::move(copies));
	return true;
}

int32 SteamPlatform::GetFileSize(const char* name)
{
	std::lock_guard<std::mutex> lock(m_lock);
	if (!m_initialised || !name || !*name)
		return 0;
	return storedFileSize(remoteFile(name));
}

int32 SteamPlatform::GetFileCount()
{
	std::lock_guard<std::mutex> lock(m_lock);
	buildListing();
	return int32(m_listing.size());
}

const char* SteamPlatform::GetFileNameAndSize(int index, int32* size)
{
	std::lock_guard<std::mutex> lock(m_lock);
	if (m_listing.empty())
		buildListing();
	if (index < 0 || size_t(index) >= m_listing.size())
		return nullptr;
	if (size)
		*size = storedFileSize(remoteFile(m_listing[size_t(index)].c_str()));
	return m_listing[size_t(index)].c_str();
}

SteamLeaderboard_t SteamPlatform::boardHandle(const std::string& name) const
{
	for (size_t i = 0; i < m_account.boards.size(); ++i)
	{
		if (m_account.boards[i].name == name)
			return SteamLeaderboard_t(i + 1);
	}
	return 0;
}

SteamAccount::Board* SteamPlatform::findBoard(SteamLeaderboard_t handle)
{
	if (!m_initialised || handle == 0 || handle > m_account.boards.size())
		return nullptr;
	return &m_account.boards[size_t(handle - 1)];
}

void SteamPlatform::buildListing()
{
	m_listing.clear();
	if (!m_initialised)
		return;
	// What the writer has yet to put on the disk counts as done, in one view with what the folder holds.
	for (const std::string& file : StoreWriter::get().filesIn(remoteFolder()))
	{
		std::string name;
		if (decodeFileName(file, name))
			m_listing.push_back(name);
	}
	std::sort(m_listing.begin(), m_listing.end());
}

std::string SteamPlatform::accountFile() const
{
	return m_folder + "/" + AccountFileName;
}

bool SteamPlatform::storedFileIsThere(const std::string& file) const
{
	uint64_t size = 0;
	const RegularFileRead found = StoreWriter::get().examine(file, MaxRemoteFileSize, size);
	return found == RegularFileRead::Read || found == RegularFileRead::TooLarge;
}

bool SteamPlatform::storeAccount(const SteamAccount& account, const std::string& fileName, std::function<void(bool written)> done)
{
	// No file can take a folder's place, and none is written and flushed only to be removed. The game
	// retries a failed store: the log says it once, not at each retry.
	std::error_code error;
	if (std::filesystem::is_directory(std::filesystem::symlink_status(fileName, error)))
	{
		if (!m_accountFolderReported)
			log::error << L"Steam stand-in; storing the account failed; a folder stands at \"" << core::nativeToWide(fileName)
				<< L"\" and is left alone. Until it is gone no store succeeds: this run's achievements and statistics last only until it ends, "
				   L"its scores are not entered" << Endl;
		m_accountFolderReported = true;
		return false;
	}
	m_accountFolderReported = false;
	const std::string text = account.text();
	handToWriter(fileName, fileName + ".new", text.data(), text.size(), diskWrite(fileName), std::move(done));
	return true;
}

StoreWriter::Write SteamPlatform::diskWrite(const std::string& path)
{
	// The switch is asked when the store is written, each try: a disk that flushes again takes the retry.
	StoreWriter::Write write = [this](const std::string& path, const std::string& temporaryPath, const std::vector<uint8_t>& bytes, std::wstring& outReason) {
		bool syncFails;
		{
			std::lock_guard<std::mutex> lock(m_lock);
			syncFails = m_switches.fileSyncFails;
		}
		return syncFails ? writeWithFailingSync(path, temporaryPath, bytes, outReason) : StoreWriter::writeDurably(path, temporaryPath, bytes, outReason);
	};
	// Only the running platform's stores hold the folder's lock; a control function's store before the start does not.
	return m_initialised && m_hold ? m_hold->guard(std::move(write)) : write;
}

std::string SteamPlatform::remoteFolder() const
{
	return m_folder + "/" + RemoteFolderName;
}

std::string SteamPlatform::remoteFile(const char* name) const
{
	return remoteFolder() + "/" + encodeFileName(name);
}

}
