#include "Framework/Launch/Launcher.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Core/Assert.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/FileReplacement.h"
#include "Core/Io/FileSystem.h"
#include "Core/Io/IStream.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Io/NativeStream.h"
#include "Core/Io/Path.h"
#include "Core/Io/RegularFile.h"
#include "Core/Io/StoreWriter.h"
#include "Core/Log/Log.h"
#include "Core/Settings/Settings.h"
#include "Core/Misc/String.h"
#include "Core/System/NativeString.h"
#include "Core/System/OS.h"
#include "Core/System/StoreHold.h"
#include "Database/ConnectionString.h"
#include "Framework/Application.h"
#include "Framework/Launch/CommandLine.h"
#include "Framework/Launch/RunLog.h"
#include "Framework/Launch/SettingsHold.h"
#include "Framework/Launch/TerminateRequest.h"
#include "Framework/SettingsKeys.h"
#include "Framework/SettingsValidation.h"
#include "Platform/Steam/SteamStandIn.h"
#include "Platform/Win32/Win32Window.h"
#include "Xml/XmlDeserializer.h"
#include "Xml/XmlSerializer.h"

using namespace korvane;

namespace palisar
{
namespace
{

const wchar_t* const SharedSettingsName = L"Application.config";
const wchar_t* const CompactProvider = L"korvane.db.CompactDatabase";
// Names tried for a damaged user file before the last one is replaced.
constexpr int32_t SetAsideNames = 100;
/* How long the orderly end waits for the stores, from the end of the update loop: less than the
 * watcher gives the end (TerminateRequest), so the end says on the log what it gives up and the
 * process ends with its own exit code.
 */
constexpr std::chrono::seconds StoresWait{ TerminateRequest::EndingGraceSeconds };
// Of that, what is left for writing the stores once their waits for another run's locks are over.
constexpr std::chrono::seconds WriteRoom{ 10 };

std::string nativePath(const Path& path)
{
	return core::wideToNative(FileSystem::getInstance().getAbsolutePath(path).getPathNameNoVolume());
}

bool anythingAt(const Path& path)
{
	struct stat info;
	return ::lstat(nativePath(path).c_str(), &info) == 0;
}

/*! Moves a user settings file that cannot be used out of the way, so the next start does not
 * stumble over it again and the player can still look at it: "<file>.damaged", or the first of
 * "<file>.damaged-2" and on that is free.
 */
void setAsideUserSettings(const std::wstring& userPath, const std::wstring& reason)
{
	std::wstring aside = userPath + L".damaged";
	for (int32_t i = 2; i <= SetAsideNames && anythingAt(Path(aside)); ++i)
		aside = userPath + L".damaged-" + core::toString(i);
	if (::rename(nativePath(Path(userPath)).c_str(), nativePath(Path(aside)).c_str()) == 0)
		log::warning << L"User settings \"" << userPath << L"\" " << reason << L"; set aside as \"" << aside
			<< L"\", starting from the shared settings" << Endl;
	else
		log::warning << L"User settings \"" << userPath << L"\" " << reason << L" and cannot be set aside (errno "
			<< int32_t(errno) << L"); starting from the shared settings" << Endl;
}

// The run's log: its descriptor, for the watcher's last lines and for the name lines point the player to.
int s_logHandle = -1;

/*! The log, and what became of an earlier run's log at its name, said in it. The watcher of a run
 * that does not end in time writes its last lines to it. `outQuit` learns whether the run was asked
 * to end while it waited for another start's turn: it then makes no log, and the run ends.
 */
Ref<IStream> createLogFile(bool& outQuit)
{
	const RunLog created = createRunLog(KeptLogNames, FolderTurnWait, [] { return StoreHold::quitAsked(); });
	outQuit = created.quitWhileWaiting;
	if (outQuit)
		return nullptr;
	if (created.handle < 0)
	{
		log::error << L"Unable to create log file; logging only to std pipes" << Endl;
		if (created.earlierKeptItsName)
			log::error << L"Log file \"" << core::nativeToWide(RunLogName) << L"\" is written by another run, and every name to keep it under is taken; it is left to that run" << Endl;
		return nullptr;
	}
	s_logHandle = created.handle;
	TerminateRequest::setLogFile(created.handle);
	Ref<IStream> logFile = new NativeStream(created.handle, OpenWrite);
	log::attachFile(logFile);
	log::info << L"Log file \"" << core::nativeToWide(RunLogName) << L"\" created" << Endl;
	if (!created.keptAs.empty())
		log::info << L"Log file of a run that still writes it kept as \"" << core::nativeToWide(created.keptAs) << L"\"" << Endl;
	return logFile;
}

/*! Takes the settings' lock for the reads at the start. Another run that stores the settings, or has
 * decided to end, holds it: the start waits for that run, as long as its end may take, and says so on
 * the log. False when this run was asked to end meanwhile: it then reads and stores nothing.
 */
bool lockForReading(SettingsHold& hold, const std::wstring& userPath)
{
	const StoreHold::Taken first = hold.holdForReading(std::chrono::steady_clock::now());
	if (first != StoreHold::Taken::HeldElsewhere)
		return first != StoreHold::Taken::RunEnds;
	log::info << L"Settings \"" << userPath << L"\" are being stored by another run of the game; waiting until it is done" << Endl;
	// No window shows yet: a player who started the game from a terminal learns why nothing happens.
	core::writeStandardError(L"Waiting for another run of the game to store the player's files (settings \"" + userPath + L"\")");
	switch (hold.holdForReading(std::chrono::steady_clock::now() + SettingsHold::OtherRunWait))
	{
	case StoreHold::Taken::RunEnds:
		log::info << L"Asked to end while waiting for another run of the game; the settings are not read" << Endl;
		core::writeStandardError(L"Asked to end while waiting for another run of the game; ending");
		return false;
	case StoreHold::Taken::HeldElsewhere:
		log::warning << L"Settings \"" << userPath << L"\" are still held by another run of the game; reading them as they are" << Endl;
		core::writeStandardError(L"The other run of the game still holds the player's files; going on without waiting longer");
		return true;
	default:
		core::writeStandardError(L"The other run of the game has stored the player's files; going on");
		return true;
	}
}

std::vector<uint8_t> settingsText(const Settings& settings)
{
	Ref<DynamicMemoryStream> text = new DynamicMemoryStream();
	{
		xml::XmlSerializer serializer(text);
		settings.write(serializer);
	}
	return text->getBuffer();
}

//! Says on the log which files the run has not stored yet as it ends, should there be any.
void sayWhatIsNotStoredYet()
{
	std::wstring waiting;
	for (const std::string& file : StoreWriter::get().waitingFiles())
		waiting += (waiting.empty() ? L"\"" : L", \"") + core::nativeToWide(file) + L"\"";
	if (!waiting.empty())
		log::info << L"Not stored yet as the run ends: " << waiting << Endl;
}

/*! Waits for every store the run handed over, until the deadline: what is not written by then is
 * given up, which the writer says on the log and this on standard error too, so that a player who
 * started the game from a terminal learns of it.
 */
void finishStores(std::chrono::steady_clock::time_point deadline)
{
	StoreWriter& writer = StoreWriter::get();
	writer.finish(deadline);
	if (log::errorGoesToConsole())
		return;
	for (const std::string& file : writer.waitingFiles())
		core::writeStandardError(L"Storing \"" + core::nativeToWide(file) + L"\" failed; its newest state is lost (see " + runLogName(s_logHandle) + L")");
}

//! Fatal lines point to the log only when there is one: by its name now, should a later start have kept it under another.
std::wstring furtherInformation(bool haveLogFile)
{
	return haveLogFile ? L"see " + runLogName(s_logHandle) + L" for further information" : L"see the error output for further information";
}

//! Set by requestQuit before it posts the quit.
std::atomic<bool> s_quitRequested{ false };

//! Set once an application's update loop has ended, for the rest of the launch.
std::atomic<bool> s_ending{ false };

// Guards the hold on the settings of the launch that runs, which a quit asked for from any thread takes for the end.
std::mutex s_holdLock;
SettingsHold* s_hold = nullptr;

//! Makes the launch's hold the one a quit takes, for as long as it lives.
class PublishedHold
{
public:
	explicit PublishedHold(SettingsHold* hold)
	{
		std::lock_guard<std::mutex> lock(s_holdLock);
		s_hold = hold;
	}

	~PublishedHold()
	{
		std::lock_guard<std::mutex> lock(s_holdLock);
		s_hold = nullptr;
	}

	PublishedHold(const PublishedHold&) = delete;

	PublishedHold& operator=(const PublishedHold&) = delete;
};

}

void takeWaitingMessages()
{
	MSG message;
	while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
		;
}

namespace
{

/*! Empties the message queue after a failed application: its window posted the quit as it was
 * destroyed, and the next application must not take that quit on its first message pump. Answers
 * whether a quit was asked for all the same (requestQuit), which then stays posted.
 */
bool discardLeftoverMessages()
{
	takeWaitingMessages();
	// Read only once the queue is empty: a request is either seen here or posted after the drain.
	if (!s_quitRequested.load())
		return false;
	PostQuitMessage(0);
	return true;
}

/*! The folder of the content database file the settings name, resolved as the database resolves
 * it; empty when the content is no such file.
 */
std::string contentFolder(const Settings& settings)
{
	const db::ConnectionString connection(keys::Database.read(settings));
	if (connection.get(L"provider") != CompactProvider || connection.get(L"fileName").empty())
		return std::string();
	const std::string file = nativePath(Path(connection.get(L"fileName")));
	const size_t slash = file.rfind('/');
	return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

//! A created application, or none; a failed one is destroyed when asked, else only released.
Ref<Application> createApplication(Settings* settings, IStateFactory* stateFactory, IServerFactory* serverFactory, IClock* clock,
	bool destroyOnFailure)
{
	// The game's own files lie beside its content, wherever the game is started from: the online
	// platform reads what the game declares there.
	steam::setGameFolder(contentFolder(*settings));
	Ref<Application> application = new Application(serverFactory, clock);
	if (application->create(settings, stateFactory))
		return application;
	if (destroyOnFailure)
		application->destroy();
	return nullptr;
}

}

int32_t launch(const CommandLine& commandLine, IStateFactory* stateFactory, IServerFactory* serverFactory, IClock* clock)
{
	if (!haveSse())
	{
		showFatalError(L"This game requires a CPU with SSE support");
		return ExitNoSse;
	}

	bool quitWhileWaiting = false;
	Ref<IStream> logFile = createLogFile(quitWhileWaiting);

	int32_t exitCode = ExitSuccess;
	if (quitWhileWaiting)
	{
		// Asked to end while another start in the folder had its turn: nothing is read, created or
		// stored (said on standard error), as when a quit comes while the start waits for another run's files.
	}
	else if (!stateFactory)
	{
		showFatalError(L"The game is not built yet; there is no state factory to start it with");
		exitCode = ExitFailure;
	}
	else
	{
		const std::wstring sharedPath = commandLine.getCount() > 0 ? commandLine.getString(0) : std::wstring(SharedSettingsName);
		const std::wstring userPath = getUserSettingsPath(sharedPath, sanitizeUserName(OS::getInstance().getCurrentUser()));
		const bool sharedOnly = commandLine.have(L's');

		// Read once no other run stores the user file any more, or ends with stores of it; held again
		// while this run stores it and from the moment it decides to end.
		SettingsHold hold(nativePath(Path(userPath)));
		const PublishedHold published(sharedOnly ? nullptr : &hold);
		// A quit while the start waits ends the run before it reads anything it could store over the other run's files.
		const bool goOn = sharedOnly || lockForReading(hold, userPath);
		if (!sharedOnly && goOn)
			removeUnfinishedReplacements(nativePath(Path(userPath)));

		// A user file that is there but cannot be used is set aside: the shared settings still start the game.
		Ref<Settings> settings;
		bool fromUserFile = false;
		if (goOn && !sharedOnly && anythingAt(Path(userPath)))
		{
			settings = readSettings(Path(userPath));
			if (settings)
				fromUserFile = true;
			else
				setAsideUserSettings(userPath, L"cannot be read");
		}
		if (goOn && !settings)
			settings = readSettings(Path(sharedPath));
		hold.readingDone();

		Ref<Application> application;
		if (settings)
		{
			// Settings from a user file get a second try with the shared ones, so what the failed
			// create made goes first. The user file is set aside only when the shared settings do
			// start: when they fail too, the fault lies elsewhere (no display, no content).
			application = createApplication(settings, stateFactory, serverFactory, clock, fromUserFile);
			const bool retry = !application && fromUserFile;
			// What the failed application left in the queue goes first, its window's quit with it.
			if (retry && discardLeftoverMessages())
				log::warning << L"Unable to create application with the user settings; asked to end, so the shared settings are not tried" << Endl;
			else if (retry)
			{
				log::warning << L"Unable to create application with the user settings; trying the shared settings" << Endl;
				settings = readSettings(Path(sharedPath));
				if (settings)
					application = createApplication(settings, stateFactory, serverFactory, clock, false);
				if (application)
					setAsideUserSettings(userPath, L"names what cannot be made");
			}
		}

		// A quit that came while the start waited for another run (its settings, the online stand-in's
		// files) ends the run with nothing created: no fault of the game's.
		if (!goOn || (!application && StoreHold::startGivenUp()))
			log::info << L"Asked to end while starting; the application was not created" << Endl;
		else if (!settings)
		{
			showFatalError(L"Unable to read application settings;\npossibly corrupt or missing");
			exitCode = ExitFailure;
		}
		else if (!application)
		{
			showFatalError(L"Unable to create application;\n" + furtherInformation(logFile != nullptr));
			exitCode = ExitFailure;
		}
		else
		{
			// What the player applies goes to the disk at once, off the frame: a run ended by a signal
			// right afterwards waits for it, and the writer keeps a store that fails and tries it again.
			// The end writes the whole settings again. A menu's quit holds them from its choice on,
			// through its fade.
			if (!sharedOnly)
			{
				application->setSettingsKeeper([&hold](const Settings& applied) { hold.store(settingsText(applied)); });
				application->setEndNotice([&hold] { hold.holdForEnd(); });
			}
			while (application->update())
				;
			const auto storesDeadline = std::chrono::steady_clock::now() + StoresWait;
			// No store of the end waits for another run's lock past this: what still waits is written
			// all the same, with room left for the writes themselves.
			const auto lockDeadline = storesDeadline - WriteRoom;
			StoreHold::setEndDeadline(lockDeadline);
			// However the loop ended, the end is watched as one a request started: it ends in time.
			s_ending.store(true);
			TerminateRequest::watchEnd(true);
			// Held until the stores are written: a run started meanwhile reads what they hold.
			if (!sharedOnly)
				hold.holdForEnd(lockDeadline);
			sayWhatIsNotStoredYet();
			const bool failed = application->hasFailed();
			application->destroy();
			application = nullptr;
			if (!sharedOnly)
			{
				validateWrittenSettings(*settings);
				hold.store(settingsText(*settings));
			}
			// Everything the run handed over to be stored is on the disk before the program ends, or
			// said on the log, with its file and the reason.
			finishStores(storesDeadline);
			hold.release();
			if (failed)
			{
				// The cause is on the log; a player who started the game from a terminal learns that it ended on one.
				showFatalError(L"The game stopped after an error;\n" + furtherInformation(logFile != nullptr));
				exitCode = ExitFailure;
			}
		}
	}

	if (logFile)
	{
		TerminateRequest::setLogFile(-1);
		log::detachFile();
		logFile->close();
		s_logHandle = -1;
	}
	// A request has ended this run, and the window posted its quit as it went: another launch in the
	// process starts afresh.
	takeWaitingMessages();
	s_quitRequested.store(false);
	StoreHold::setQuitAsked(false);
	StoreHold::setEndDeadline(StoreHold::Clock::time_point::max());
	s_ending.store(false);
	TerminateRequest::watchEnd(false);
	return exitCode;
}

bool isEnding()
{
	return s_ending.load();
}

void requestQuit()
{
	s_quitRequested.store(true);
	// A start that waits for another run ends rather than go on to a run that would end at once.
	StoreHold::setQuitAsked(true);
	{
		// The run has decided to end: its settings are held for the end from now.
		std::lock_guard<std::mutex> lock(s_holdLock);
		if (s_hold)
			s_hold->holdForEnd();
	}
	PostQuitMessage(0);
}

bool haveSse()
{
#if defined(__x86_64__) || defined(__i386__)
	return __builtin_cpu_supports("sse");
#else
	return false;
#endif
}

void showFatalError(const std::wstring& message)
{
	const std::wstring line = L"FATAL ERROR \"" + message + L"\"";
	log::error << line << Endl;
	// The box may not be shown here (no display); the words still reach the console.
	if (!log::errorGoesToConsole())
		core::writeStandardError(line);
	MessageBoxW(nullptr, message.c_str(), L"We're sorry but...", MB_OK | MB_ICONERROR);
}

Ref<Settings> readSettings(const Path& path)
{
	// Only a regular file: a pipe or a device in the file's place must not hold the start-up.
	std::vector<uint8_t> text;
	const RegularFileRead read = readRegularFile(nativePath(path), MaxSettingsSize, text);
	if (read != RegularFileRead::Read)
	{
		if (read != RegularFileRead::Missing)
			log::error << L"Reading settings \"" << path.getPathName() << L"\" failed; " << describeRefusal(read, MaxSettingsSize) << Endl;
		return nullptr;
	}
	Ref<MemoryStream> stream = new MemoryStream(text.data(), int32_t(text.size()), true, false);
	xml::XmlDeserializer serializer(stream);
	return Settings::read(serializer);
}

bool writeSettings(const Settings* settings, const Path& path)
{
	if (!settings)
		return false;
	// A link in the file's place (a user file linked to the shared one) is replaced, never written through.
	const std::vector<uint8_t> bytes = settingsText(*settings);
	return replaceFile(nativePath(path), bytes.data(), bytes.size());
}

std::wstring getUserSettingsPath(const std::wstring& sharedPath, const std::wstring& userName)
{
	const size_t nameStart = sharedPath.find_last_of(L"/\\") == std::wstring::npos ? 0 : sharedPath.find_last_of(L"/\\") + 1;
	const size_t dot = sharedPath.rfind(L'.');
	if (dot == std::wstring::npos || dot < nameStart)
		return sharedPath + L"." + userName;
	return sharedPath.substr(0, dot) + L"." + userName + sharedPath.substr(dot);
}

std::wstring sanitizeUserName(const std::wstring& userName)
{
	constexpr std::wstring_view Unsafe = L"/\\:*?\"<>|$";
	std::wstring name = userName;
	for (wchar_t& c : name)
	{
		if (c < 0x20 || c == 0x7F || Unsafe.find(c) != std::wstring_view::npos)
			c = L'_';
	}
	for (size_t i = 0; i < name.size(); ++i)
	{
		const bool dotBefore = i > 0 && userName[i - 1] == L'.';
		const bool dotAfter = i + 1 < name.size() && userName[i + 1] == L'.';
		if (name[i] == L'.' && (dotBefore || dotAfter))
			name[i] = L'_';
	}
	return name.empty() ? std::wstring(L"Unavailable") : name;
}

}
