#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Common/Becomes.h"
#include "Common/LogCapture.h"
#include "Common/TestDatabase.h"
#include "Core/FileSystemTestSupport.h"
#include "Core/Io/FileSystem.h"
#include "Core/Io/StoreWriter.h"
#include "Core/Io/IVolume.h"
#include "Core/Settings/PropertyBoolean.h"
#include "Core/Settings/PropertyFloat.h"
#include "Core/Settings/PropertyInteger.h"
#include "Core/Settings/PropertyString.h"
#include "Core/Settings/Settings.h"
#include "Core/System/NativeString.h"
#include "Core/System/OS.h"
#include "Framework/Launch/CommandLine.h"
#include "Framework/Launch/Entry.h"
#include "Framework/Launch/Launcher.h"
#include "Framework/Launch/RunLog.h"
#include "Framework/Launch/SettingsLock.h"
#include "Framework/Launch/StartOptions.h"
#include "Framework/State/ReconfiguredAction.h"
#include "Framework/IEnvironment.h"
#include "Framework/RealServers.h"
#include "Framework/ServerFactory.h"
#include "Framework/TestServers.h"
#include "Platform/Steam/SteamApi.h"
#include "Platform/Steam/SteamStandIn.h"
#include "Platform/Win32/Win32Window.h"

using namespace korvane;
using namespace palisar;
using palisar::test::ScriptedState;

namespace
{

std::string readFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

std::vector<std::string> logLines(const std::string& path)
{
	std::vector<std::string> lines;
	std::string text = readFile(path);
	size_t start = 0;
	while (start < text.size())
	{
		const size_t end = text.find("\r\n", start);
		if (end == std::string::npos)
		{
			lines.push_back(text.substr(start));
			break;
		}
		lines.push_back(text.substr(start, end - start));
		start = end + 2;
	}
	return lines;
}

//! A physics manager whose start is where a terminate request arrives, and which then fails.
class QuitRequestingPhysicsManager : public physics::PhysicsManagerBullet
{
	KORVANE_RTTI_CLASS;

public:
	bool create(float) override
	{
		requestQuit();
		return false;
	}
};

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"palisar.test.QuitRequestingPhysicsManager", 0, QuitRequestingPhysicsManager, physics::PhysicsManagerBullet)

//! Takes every message waiting, a quit included: what one test's windows posted stays with it.
void discardMessages()
{
	MSG message;
	while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
		;
}

size_t indexOf(const std::vector<std::string>& lines, const std::string& line)
{
	for (size_t i = 0; i < lines.size(); ++i)
	{
		if (lines[i] == line)
			return i;
	}
	return lines.size();
}

/*! Runs the launcher in a temporary working folder with the test servers; the first state ends
 * the run after a few frames with the result it is given.
 */
class LauncherTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(folder.valid());
		ASSERT_TRUE(database.valid());
		database.close();
		// No display: a fatal error's message box fails at once instead of waiting for a click.
		::unsetenv("DISPLAY");
		::unsetenv("WAYLAND_DISPLAY");
		m_oldDirectory = std::filesystem::current_path();
		std::filesystem::current_path(folder.native());
		m_volume = FileSystem::getInstance().getVolume(Path(L""));
		m_oldVolumeDirectory = m_volume->getCurrentDirectory();
		m_volume->setCurrentDirectory(folder.path());
		user = sanitizeUserName(OS::getInstance().getCurrentUser());
	}

	void TearDown() override
	{
		m_volume->setCurrentDirectory(m_oldVolumeDirectory);
		std::filesystem::current_path(m_oldDirectory);
	}

	Ref<Settings> baseSettings() const
	{
		Ref<Settings> settings = new Settings();
		settings->setProperty<PropertyString>(L"Palisar.Database", L"provider=korvane.db.CompactDatabase;fileName=" + database.folder.wide("test.compact"));
		return settings;
	}

	std::string userFile(const std::string& shared = "Application.config") const
	{
		return core::wideToNative(getUserSettingsPath(core::nativeToWide(shared), user));
	}

	int32_t run(const std::wstring& commandLine, int32_t endResult = IState::UrExit)
	{
		state = new ScriptedState(journal, "A");
		state->onUpdate = [endResult](IStateManager*, IUpdateControl&, const IUpdateInfo& info) {
			return info.getFrame() >= 3 ? endResult : 0;
		};
		servers = new palisar::test::TestServerFactory(journal);
		const Ref<palisar::test::TestStateFactory> factory = new palisar::test::TestStateFactory(journal, state);
		return launch(CommandLine(L"Halvorn", commandLine), factory, servers);
	}

	std::string file(const std::string& name) const { return folder.native(name); }

	korvane::test::TempFolder folder;
	korvane::test::TestDatabase database;
	std::wstring user;
	Ref<palisar::test::Journal> journal = new palisar::test::Journal();
	Ref<ScriptedState> state;
	Ref<palisar::test::TestServerFactory> servers;

private:
	std::filesystem::path m_oldDirectory;
	Ref<IVolume> m_volume;
	Path m_oldVolumeDirectory;
};

/*! The launcher over this machine's servers: a real window, platform and physics, with the online
 * platform's store in a folder of its own. Messages the windows posted do not outlive a test.
 */
class LauncherMachineTest : public LauncherTest
{
protected:
	void SetUp() override
	{
		LauncherTest::SetUp();
		palisar::test::registerTestTypes();
		ASSERT_TRUE(store.valid());
		steam::setStoreFolder(store.native());
		discardMessages();
	}

	void TearDown() override
	{
		discardMessages();
		steam::setStoreFolder("");
		LauncherTest::TearDown();
	}

	Ref<Settings> machineSettings() const
	{
		return palisar::test::machineSettings(baseSettings()->getProperty<PropertyString>(L"Palisar.Database"));
	}

	int32_t launchOnMachine(const std::wstring& commandLine)
	{
		const Ref<palisar::test::TestStateFactory> factory = new palisar::test::TestStateFactory(journal, state);
		const int32_t exitCode = launch(CommandLine(L"Halvorn", commandLine), factory, realServers);
		discardMessages();
		return exitCode;
	}

	korvane::test::TempFolder store;
	const Ref<ServerFactory> realServers = new ServerFactory();
};

TEST_F(LauncherTest, RunWritesTheLogAndTheUserSettings)
{
	const Ref<Settings> shared = baseSettings();
	shared->setProperty<PropertyInteger>(L"Render.MultiSample", 3);
	writeSettings(shared, Path(L"Application.config"));

	EXPECT_EQ(ExitSuccess, run(L""));
	const std::vector<std::string> lines = logLines(file("Application.log"));
	const std::vector<std::string> expected = { "Log file \"Application.log\" created",
		"Application started successfully; enter initial state...", "Initial state ready; enter main loop...",
		"Render thread started successfully" };
	size_t previous = 0;
	for (const std::string& line : expected)
	{
		const size_t at = indexOf(lines, line);
		ASSERT_LT(at, lines.size()) << line;
		EXPECT_GE(at, previous) << line;
		previous = at;
	}
	EXPECT_EQ(0u, indexOf(lines, expected.front()));
	EXPECT_EQ(1u, journal->count("leave A"));

	// The per-user file is made from the shared settings, with the written values checked.
	const Ref<Settings> written = readSettings(Path(core::nativeToWide(file(userFile()))));
	ASSERT_TRUE(written);
	EXPECT_EQ(4, written->getProperty<PropertyInteger>(L"Render.MultiSample", 0));
	EXPECT_EQ(shared->getProperty<PropertyString>(L"Palisar.Database"), written->getProperty<PropertyString>(L"Palisar.Database"));
}

// Settings a reconfiguration applied (the options screen's Apply) are handed to the store writer for the
// per-user file before the state hears of them, so a run ended by any means after that keeps them (the
// state looks once the writer is idle); with -s nothing is written, and a pass that fails and is put
// back writes nothing until the end, which writes what was put back.
TEST_F(LauncherTest, AppliedSettingsAreInTheUserFileBeforeTheRunEnds)
{
	const float None = -1.0f;
	struct Case
	{
		const char* what;
		const wchar_t* commandLine;
		int32_t failTimes;
		float whileRunning;
		float atTheEnd;
	};
	const Case cases[] = {
		{ "applied", L"", 0, 0.25f, 0.25f },
		{ "shared settings only", L"-s", 0, None, None },
		{ "failed and put back", L"", 1, None, 0.5f },
	};
	const auto volumeOnDisk = [&] {
		const Ref<Settings> onDisk = std::filesystem::exists(file(userFile())) ? readSettings(Path(core::nativeToWide(file(userFile())))) : nullptr;
		return onDisk ? onDisk->getProperty<PropertyFloat>(L"Audio.MasterVolume", None) : None;
	};
	Ref<Settings> shared = baseSettings();
	shared->setProperty<PropertyFloat>(L"Audio.MasterVolume", 0.5f);
	writeSettings(shared, Path(L"Application.config"));
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		std::filesystem::remove(file(userFile()));
		state = new ScriptedState(journal, "A");
		const Ref<palisar::test::TestStateFactory> factory = new palisar::test::TestStateFactory(journal, state);
		float whileRunning = 0.0f;
		bool taken = false;
		state->onUpdate = [&](IStateManager*, IUpdateControl&, const IUpdateInfo&) {
			if (state->updates.load() == 1)
			{
				factory->environment->getSettings()->setProperty<PropertyFloat>(L"Audio.MasterVolume", 0.25f);
				factory->environment->reconfigure();
			}
			return taken ? int32_t(IState::UrExit) : 0;
		};
		state->onTake = [&](const IAction* action) {
			if (!checkedCast<const ReconfiguredAction>(action))
				return;
			StoreWriter::get().waitIdle();
			whileRunning = volumeOnDisk();
			taken = true;
		};
		palisar::test::TestServerOptions options;
		options.failReconfigureTimes = c.failTimes;
		servers = new palisar::test::TestServerFactory(journal, options);
		EXPECT_EQ(ExitSuccess, launch(CommandLine(L"Halvorn", c.commandLine), factory, servers));
		EXPECT_TRUE(taken);
		EXPECT_EQ(c.whileRunning, whileRunning);
		EXPECT_EQ(c.atTheEnd, volumeOnDisk());
	}
}

// From the moment the run decides to end (a state announces it, as the menu's quit does before its
// fade, or a quit is asked for, as a terminate request does), the per-user settings' lock is held until
// the end has stored them, so that a start meanwhile waits; before, with no store pending, it is free.
TEST_F(LauncherTest, TheSettingsAreHeldFromTheMomentTheRunDecidesToEnd)
{
	writeSettings(baseSettings(), Path(L"Application.config"));
	const auto heldForAnotherRun = [&] {
		SettingsLock other(file(userFile()));
		return !other.tryTake() && other.heldElsewhere();
	};
	struct Case
	{
		const char* what;
		std::function<void(IEnvironment*)> decide;
	};
	const Case cases[] = {
		{ "announced by the state", [](IEnvironment* environment) { environment->announceEnd(); } },
		{ "a quit asked for", [](IEnvironment*) { requestQuit(); } },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		std::filesystem::remove(file(userFile()));
		state = new ScriptedState(journal, "A");
		const Ref<palisar::test::TestStateFactory> factory = new palisar::test::TestStateFactory(journal, state);
		std::vector<bool> held;
		state->onUpdate = [&](IStateManager*, IUpdateControl&, const IUpdateInfo&) {
			if (state->updates.load() == 1)
				held.push_back(heldForAnotherRun());
			if (state->updates.load() != 2)
				return int32_t(state->updates.load() > 2 ? IState::UrExit : IState::UrOk);
			c.decide(factory->environment);
			held.push_back(heldForAnotherRun());
			return int32_t(IState::UrOk);
		};
		servers = new palisar::test::TestServerFactory(journal);
		EXPECT_EQ(ExitSuccess, launch(CommandLine(L"Halvorn", L""), factory, servers));
		EXPECT_EQ((std::vector<bool>{ false, true }), held);
		EXPECT_FALSE(heldForAnotherRun());
		EXPECT_TRUE(readSettings(Path(core::nativeToWide(file(userFile())))));
	}
}

// A quit while the start waits for another run that holds the settings (a terminate request, say)
// ends the wait at once: the run ends with 0, creates nothing, and neither reads nor stores the
// settings, so nothing it read before the other run's store lands over it.
TEST_F(LauncherTest, AQuitWhileTheStartWaitsForAnotherRunEndsTheRun)
{
	writeSettings(baseSettings(), Path(L"Application.config"));
	SettingsLock other(file(userFile()));
	ASSERT_TRUE(other.tryTake());
	state = new ScriptedState(journal, "A");
	const Ref<palisar::test::TestStateFactory> factory = new palisar::test::TestStateFactory(journal, state);
	std::future<int32_t> launched = std::async(std::launch::async, [&] { return launch(CommandLine(L"Halvorn", L""), factory, servers); });
	const bool waits = korvane::test::becomes([&] { return readFile(file("Application.log")).find("are being stored by another run of the game") != std::string::npos; });
	requestQuit();
	const bool ended = launched.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
	other.release();
	ASSERT_TRUE(waits) << readFile(file("Application.log"));
	ASSERT_TRUE(ended) << "the start went on waiting";
	EXPECT_EQ(ExitSuccess, launched.get());
	const std::string log = readFile(file("Application.log"));
	EXPECT_NE(std::string::npos, log.find("Asked to end while starting")) << log;
	EXPECT_EQ(std::string::npos, log.find("FATAL")) << log;
	EXPECT_EQ(0u, journal->count("enter A"));
	EXPECT_FALSE(std::filesystem::exists(file(userFile())));
}

// A start in the folder of a run that still writes its log (it plays, or ends and says what it could
// not store) keeps that log under another name and says so in its own; the earlier run's lines go on
// into the kept log.
TEST_F(LauncherTest, AStartKeepsTheLogOfARunThatStillWritesIt)
{
	writeSettings(baseSettings(), Path(L"Application.config"));
	RunLog earlier = createRunLog();
	ASSERT_GE(earlier.handle, 0);
	EXPECT_EQ(ExitSuccess, run(L""));
	const std::string end = "earlier run's end\n";
	EXPECT_EQ(ssize_t(end.size()), ::write(earlier.handle, end.data(), end.size()));
	::close(earlier.handle);
	EXPECT_EQ(end, readFile(file("Application.earlier.log")));
	const std::vector<std::string> lines = logLines(file("Application.log"));
	ASSERT_GE(lines.size(), 2u);
	EXPECT_EQ("Log file \"Application.log\" created", lines[0]);
	EXPECT_EQ("Log file of a run that still writes it kept as \"Application.earlier.log\"", lines[1]);
}

TEST_F(LauncherTest, UserSettingsComeFirstUnlessSharedOnly)
{
	Ref<Settings> shared = baseSettings();
	shared->setProperty<PropertyInteger>(L"Test.Origin", 1);
	writeSettings(shared, Path(L"Application.config"));
	Ref<Settings> own = baseSettings();
	own->setProperty<PropertyInteger>(L"Test.Origin", 2);
	own->setProperty<PropertyBoolean>(L"Palisar.RenderThread", false);
	writeSettings(own, Path(core::nativeToWide(userFile())));

	EXPECT_EQ(ExitSuccess, run(L""));
	EXPECT_EQ(2, readSettings(Path(core::nativeToWide(userFile())))->getProperty<PropertyInteger>(L"Test.Origin", 0));
	EXPECT_EQ(std::string::npos, readFile(file("Application.log")).find("Render thread started"));

	// -s: the user file is neither read nor written.
	const std::string before = readFile(file(userFile()));
	EXPECT_EQ(ExitSuccess, run(L"-s"));
	EXPECT_NE(std::string::npos, readFile(file("Application.log")).find("Render thread started"));
	EXPECT_EQ(before, readFile(file(userFile())));

	// A corrupt user file: the shared settings are used and written over it.
	{
		std::ofstream out(file(userFile()), std::ios::binary);
		out << "<?xml version=\"1.0\"?><object type=\"korvane.PropertyGroup\"><value><item>";
	}
	EXPECT_EQ(ExitSuccess, run(L""));
	EXPECT_EQ(1, readSettings(Path(core::nativeToWide(userFile())))->getProperty<PropertyInteger>(L"Test.Origin", 0));
}

TEST_F(LauncherTest, FirstPlainArgumentNamesTheSettingsFile)
{
	std::filesystem::create_directory(file("my.dir"));
	writeSettings(baseSettings(), Path(L"my.dir/Game"));
	EXPECT_EQ(ExitSuccess, run(L"my.dir/Game -g=1 -l=2"));
	EXPECT_TRUE(std::filesystem::exists(file("my.dir/Game." + core::wideToNative(user))));
	writeSettings(baseSettings(), Path(L"Game.config"));
	EXPECT_EQ(ExitSuccess, run(L"Game.config"));
	EXPECT_TRUE(std::filesystem::exists(file("Game." + core::wideToNative(user) + ".config")));
}

TEST_F(LauncherTest, FailuresExitWithTheFailureCode)
{
	// No settings at all.
	EXPECT_EQ(ExitFailure, run(L""));
	EXPECT_NE(std::string::npos, readFile(file("Application.log")).find("FATAL ERROR \"Unable to read application settings;"));

	// The application cannot be created: its database is missing. Nothing is written.
	Ref<Settings> broken = new Settings();
	broken->setProperty<PropertyString>(L"Palisar.Database", L"provider=korvane.db.CompactDatabase;fileName=" + folder.wide("none/none.compact"));
	writeSettings(broken, Path(L"Application.config"));
	EXPECT_EQ(ExitFailure, run(L""));
	EXPECT_NE(std::string::npos, readFile(file("Application.log")).find("FATAL ERROR \"Unable to create application;"));
	EXPECT_FALSE(std::filesystem::exists(file(userFile())));

	// A state that ends the run after a failure, which is said as a fatal error; a normal end exits 0.
	writeSettings(baseSettings(), Path(L"Application.config"));
	EXPECT_EQ(ExitFailure, run(L"", IState::UrFailed));
	const std::string failedLog = readFile(file("Application.log"));
	EXPECT_NE(std::string::npos, failedLog.find("FATAL ERROR \"The game stopped after an error;")) << failedLog;
	EXPECT_NE(std::string::npos, failedLog.find("see Application.log for further information\"")) << failedLog;
	EXPECT_EQ(ExitSuccess, run(L"", IState::UrExit));
	EXPECT_EQ(std::string::npos, readFile(file("Application.log")).find("FATAL ERROR"));
}

TEST_F(LauncherTest, WithoutStateFactoryTheGameIsReportedMissing)
{
	writeSettings(baseSettings(), Path(L"Application.config"));
	const Ref<palisar::test::TestServerFactory> factory = new palisar::test::TestServerFactory(journal);
	EXPECT_EQ(ExitFailure, launch(CommandLine(L"Halvorn", L""), nullptr, factory));
	const std::vector<std::string> lines = logLines(file("Application.log"));
	ASSERT_GE(lines.size(), 2u);
	EXPECT_EQ("Log file \"Application.log\" created", lines[0]);
	EXPECT_NE(std::string::npos, lines[1].find("The game is not built yet"));
	EXPECT_TRUE(journal->lines().empty());
}

TEST_F(LauncherTest, LogFileThatCannotBeCreatedLeavesTheConsole)
{
	writeSettings(baseSettings(), Path(L"Application.config"));
	// A folder in its place: the file cannot be opened for writing, not even by root.
	std::filesystem::create_directory(file("Application.log"));
	korvane::test::LogCapture errors(log::error);
	EXPECT_EQ(ExitSuccess, run(L"-s"));
	const std::vector<std::wstring> lines = errors.lines();
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(L"Unable to create log file; logging only to std pipes", lines.front());
	EXPECT_EQ(1u, journal->count("leave A"));
	EXPECT_TRUE(std::filesystem::is_directory(file("Application.log")));
}

TEST_F(LauncherTest, EntryHandsTheStartOptionsToTheStateFactoryMaker)
{
	writeSettings(baseSettings(), Path(L"Application.config"));
	static StartOptions s_seen;
	static Ref<palisar::test::Journal> s_journal;
	s_journal = journal;
	const StateFactoryMaker maker = [](const StartOptions& options) -> Ref<IStateFactory> {
		s_seen = options;
		const Ref<ScriptedState> state = new ScriptedState(s_journal, "E");
		state->onUpdate = [](IStateManager*, IUpdateControl&, const IUpdateInfo&) { return int32_t(IState::UrExit); };
		return new palisar::test::TestStateFactory(s_journal, state);
	};
	const Ref<palisar::test::TestServerFactory> factory = new palisar::test::TestServerFactory(journal);
	EXPECT_EQ(ExitSuccess, entry(L"/usr/bin/Halvorn", L"-g=4  -l=x\t-n=fr", maker, factory));
	EXPECT_EQ(4, s_seen.startGroup);
	EXPECT_EQ(0, s_seen.startLevel);
	EXPECT_EQ(L"fr", s_seen.language);
	EXPECT_EQ(1u, journal->count("enter E"));
	s_journal = nullptr;
}

TEST_F(LauncherTest, UnusableUserSettingsAreSetAsideAndTheSharedOnesStart)
{
	Ref<Settings> shared = baseSettings();
	shared->setProperty<PropertyInteger>(L"Test.Origin", 1);
	writeSettings(shared, Path(L"Application.config"));
	Ref<Settings> own = baseSettings();
	own->setProperty<PropertyInteger>(L"Test.Origin", 2);
	writeSettings(own, Path(L"Own.config"));
	const std::string good = readFile(file("Own.config"));
	std::ofstream(file("empty.compact"), std::ios::binary).flush();

	const auto flipped = [&](const std::string& word) {
		std::string text = good;
		const size_t at = text.find(word);
		EXPECT_NE(std::string::npos, at) << word;
		text[at + 2] ^= 0x01;
		return text;
	};
	struct Case
	{
		const char* what;
		std::string text;
	};
	const Case cases[] = {
		// A type the reader does not know: the file does not parse.
		{ "flipped type name", flipped("korvane.Property") },
		// Parses, but without the database key there is nothing to open.
		{ "flipped key name", flipped("Palisar.Database") },
		{ "empty database", [&] {
			 Ref<Settings> empty = baseSettings();
			 empty->setProperty<PropertyString>(L"Palisar.Database", L"provider=korvane.db.CompactDatabase;fileName=" + folder.wide("empty.compact"));
			 writeSettings(empty, Path(L"Empty.config"));
			 return readFile(file("Empty.config"));
		 }() },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		std::filesystem::remove(file(userFile() + ".damaged"));
		std::ofstream(file(userFile()), std::ios::binary) << c.text;
		EXPECT_EQ(ExitSuccess, run(L""));
		// The damaged file is kept for the player to look at; the next start finds a good one.
		EXPECT_EQ(c.text, readFile(file(userFile() + ".damaged")));
		const Ref<Settings> written = readSettings(Path(core::nativeToWide(file(userFile()))));
		ASSERT_TRUE(written);
		EXPECT_EQ(1, written->getProperty<PropertyInteger>(L"Test.Origin", 0));
		const std::string log = readFile(file("Application.log"));
		EXPECT_NE(std::string::npos, log.find("User settings \"" + userFile() + "\"")) << log;
		EXPECT_NE(std::string::npos, log.find("set aside as \"" + userFile() + ".damaged\", starting from the shared settings")) << log;
		EXPECT_EQ(std::string::npos, log.find("FATAL ERROR")) << log;
		EXPECT_EQ(ExitSuccess, run(L""));
		EXPECT_EQ(std::string::npos, readFile(file("Application.log")).find("set aside")) << "a good file stays";
	}
	// When the shared settings cannot start the game either, the user file is not to blame: it stays.
	writeSettings(own, Path(core::nativeToWide(file(userFile()))));
	const std::string kept = readFile(file(userFile()));
	std::filesystem::rename(database.folder.native("test.compact"), database.folder.native("gone.compact"));
	EXPECT_EQ(ExitFailure, run(L""));
	EXPECT_EQ(kept, readFile(file(userFile())));
	EXPECT_FALSE(std::filesystem::exists(file(userFile() + ".damaged-2")));
	EXPECT_NE(std::string::npos, readFile(file("Application.log")).find("FATAL ERROR \"Unable to create application;"));
	std::filesystem::rename(database.folder.native("gone.compact"), database.folder.native("test.compact"));

	// Another damaged file does not replace the first one set aside.
	std::ofstream(file(userFile()), std::ios::binary) << cases[0].text;
	EXPECT_EQ(ExitSuccess, run(L""));
	EXPECT_EQ(cases[2].text, readFile(file(userFile() + ".damaged")));
	EXPECT_EQ(cases[0].text, readFile(file(userFile() + ".damaged-2")));
}

TEST_F(LauncherTest, SettingsThatAreNotARegularFileAreRefusedWithoutWaiting)
{
	// Opening a pipe for reading waits for a writer; the launcher must not.
	ASSERT_EQ(0, ::mkfifo(file("Application.config").c_str(), 0600));
	EXPECT_EQ(ExitFailure, run(L"-s"));
	std::string log = readFile(file("Application.log"));
	EXPECT_NE(std::string::npos, log.find("Reading settings \"Application.config\" failed; not a regular file")) << log;
	EXPECT_NE(std::string::npos, log.find("FATAL ERROR \"Unable to read application settings;")) << log;

	// A folder in the settings' place.
	EXPECT_FALSE(readSettings(Path(folder.wide(""))));
}

// A user file that is no plain file is set aside like any file that cannot be used, without waiting
// on it, and the shared settings start the game.
TEST_F(LauncherTest, UserSettingsThatAreNotAPlainFileAreSetAside)
{
	writeSettings(baseSettings(), Path(L"Application.config"));
	for (const korvane::test::NonFileCase& c : korvane::test::NonFiles)
	{
		SCOPED_TRACE(c.what);
		ASSERT_TRUE(korvane::test::plantNonFile(file(userFile()), c.kind, MaxSettingsSize));
		EXPECT_EQ(ExitSuccess, run(L""));
		const std::string log = readFile(file("Application.log"));
		const std::string reason = c.kind == korvane::test::NonFile::PastTheBound ? "larger than 16777216 bytes" : "not a regular file";
		EXPECT_NE(std::string::npos, log.find("Reading settings \"" + userFile() + "\" failed; " + reason)) << log;
		EXPECT_NE(std::string::npos, log.find("set aside as \"" + userFile() + ".damaged\"")) << log;
		EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file(userFile()))));
		EXPECT_TRUE(readSettings(Path(core::nativeToWide(file(userFile())))));
		if (c.kind == korvane::test::NonFile::Folder)
		{
			EXPECT_EQ("kept", readFile(file(userFile() + ".damaged/kept")));
		}
		std::filesystem::remove(file(userFile()));
		korvane::test::removeNonFile(file(userFile() + ".damaged"));
		std::filesystem::remove(file(userFile() + ".pipe"));
	}
}

// A folder at the name of the settings' new file holds no write back and keeps what it holds.
TEST_F(LauncherTest, AFolderAtTheSettingsNewFileHoldsNoWriteBack)
{
	writeSettings(baseSettings(), Path(L"Application.config"));
	ASSERT_TRUE(korvane::test::plantNonFile(file(userFile() + ".new"), korvane::test::NonFile::Folder, 0));
	EXPECT_EQ(ExitSuccess, run(L""));
	EXPECT_TRUE(readSettings(Path(core::nativeToWide(file(userFile())))));
	EXPECT_EQ("kept", readFile(file(userFile() + ".new/kept")));
	EXPECT_FALSE(std::filesystem::exists(file(userFile() + ".new-2")));
	const std::string log = readFile(file("Application.log"));
	EXPECT_NE(std::string::npos, log.find("a folder stands at \"" + file(userFile() + ".new") + "\" and is left alone")) << log;
}

// What a run ended between the write of a settings store and its rename left behind is removed at the
// start: the new file, the numbered ones taken where folders stood, and a link at such a name (its
// target stays). A folder at such a name is left alone with what it holds, and so are other names. With
// -s the user file's folder is not looked at.
TEST_F(LauncherTest, UnfinishedNewFilesOfTheUserSettingsAreRemovedAtTheStart)
{
	writeSettings(baseSettings(), Path(L"Application.config"));
	const std::vector<std::string> unfinished = { userFile() + ".new", userFile() + ".new-2", userFile() + ".new-4" };
	const std::vector<std::string> others = { userFile() + ".newer", userFile() + ".new-x", "target" };
	ASSERT_TRUE(korvane::test::plantNonFile(file(userFile() + ".new-3"), korvane::test::NonFile::Folder, 0));
	for (const wchar_t* commandLine : { L"-s", L"" })
	{
		SCOPED_TRACE(core::wideToNative(commandLine));
		korvane::test::writeFile(file(unfinished[0]), "half");
		korvane::test::writeFile(file(unfinished[1]), "half");
		for (const std::string& other : others)
			korvane::test::writeFile(file(other), "other");
		std::filesystem::remove(file(unfinished[2]));
		std::filesystem::create_symlink(file("target"), file(unfinished[2]));

		EXPECT_EQ(ExitSuccess, run(commandLine));
		const bool sharedOnly = *commandLine != 0;
		for (const std::string& name : unfinished)
			EXPECT_EQ(sharedOnly, std::filesystem::exists(std::filesystem::symlink_status(file(name)))) << name;
		for (const std::string& other : others)
			EXPECT_EQ("other", readFile(file(other))) << other;
		EXPECT_EQ("kept", readFile(file(userFile() + ".new-3/kept")));
	}
	EXPECT_TRUE(readSettings(Path(core::nativeToWide(file(userFile())))));
}

// The end waits for its write of the per-user settings, and one that fails is said on the log with the
// file and the reason: here a folder put at the file's name during the run, left alone.
TEST_F(LauncherTest, AFailedWriteOfTheSettingsAtTheEndIsLogged)
{
	writeSettings(baseSettings(), Path(L"Application.config"));
	state = new ScriptedState(journal, "A");
	// A slow frame takes several fixed steps, each an update of the state with the same frame number.
	bool planted = false;
	state->onUpdate = [&](IStateManager*, IUpdateControl&, const IUpdateInfo& info) {
		if (info.getFrame() >= 1 && !planted)
		{
			planted = true;
			EXPECT_TRUE(korvane::test::plantNonFile(file(userFile()), korvane::test::NonFile::Folder, 0));
		}
		return info.getFrame() >= 3 ? int32_t(IState::UrExit) : 0;
	};
	servers = new palisar::test::TestServerFactory(journal);
	const Ref<palisar::test::TestStateFactory> factory = new palisar::test::TestStateFactory(journal, state);
	EXPECT_EQ(ExitSuccess, launch(CommandLine(L"Halvorn", L""), factory, servers));
	EXPECT_EQ("kept", readFile(file(userFile() + "/kept")));
	const std::string log = readFile(file("Application.log"));
	EXPECT_NE(std::string::npos, log.find("Storing \"" + file(userFile()) + "\" failed; a folder stands at its name and is left alone; its newest state is lost"))
		<< log;
}

TEST_F(LauncherTest, ContentIsOpenedForReadingOnly)
{
	writeSettings(baseSettings(), Path(L"Application.config"));
	const std::string databaseFile = database.folder.native("test.compact");
	std::vector<int> accessModes;
	state = new ScriptedState(journal, "A");
	state->onUpdate = [&](IStateManager*, IUpdateControl&, const IUpdateInfo&) {
		for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
		{
			std::error_code error;
			if (std::filesystem::read_symlink(entry.path(), error) != databaseFile)
				continue;
			const int flags = ::fcntl(std::stoi(entry.path().filename().string()), F_GETFL);
			accessModes.push_back(flags & O_ACCMODE);
		}
		return int32_t(IState::UrExit);
	};
	servers = new palisar::test::TestServerFactory(journal);
	const Ref<palisar::test::TestStateFactory> factory = new palisar::test::TestStateFactory(journal, state);
	EXPECT_EQ(ExitSuccess, launch(CommandLine(L"Halvorn", L"-s"), factory, servers));
	ASSERT_FALSE(accessModes.empty());
	for (int mode : accessModes)
		EXPECT_EQ(O_RDONLY, mode);

	// A connection string that asks for writing keeps it.
	Ref<Settings> writing = baseSettings();
	writing->setProperty<PropertyString>(L"Palisar.Database", writing->getProperty<PropertyString>(L"Palisar.Database") + L";readOnly=false");
	writeSettings(writing, Path(L"Application.config"));
	accessModes.clear();
	EXPECT_EQ(ExitSuccess, launch(CommandLine(L"Halvorn", L"-s"), factory, servers));
	ASSERT_FALSE(accessModes.empty());
	EXPECT_EQ(O_RDWR, accessModes.front());
}

TEST_F(LauncherTest, FatalLinesPointToALogOnlyWhenThereIsOne)
{
	Ref<Settings> broken = new Settings();
	broken->setProperty<PropertyString>(L"Palisar.Database", L"provider=korvane.db.CompactDatabase;fileName=" + folder.wide("none/none.compact"));
	writeSettings(broken, Path(L"Application.config"));
	std::filesystem::create_directory(file("Application.log"));
	korvane::test::LogCapture errors(log::error);
	EXPECT_EQ(ExitFailure, run(L"-s"));
	// The message's two lines.
	const std::vector<std::wstring> lines = errors.lines();
	ASSERT_GE(lines.size(), 2u);
	EXPECT_EQ(L"FATAL ERROR \"Unable to create application;", lines[lines.size() - 2]);
	EXPECT_EQ(L"see the error output for further information\"", lines.back());
}

TEST_F(LauncherTest, LauncherBinaryStartsLogsAndStopsWithoutSettings)
{
	// The program has its game; in a folder without settings it stops on them.
	const std::string binary = HALVORN_BINARY;
	ASSERT_TRUE(std::filesystem::exists(binary)) << binary;
	const std::string command = "cd '" + folder.native() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" + binary + "' -n=de 2> stderr.txt";
	const int status = std::system(command.c_str());
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(int(ExitFailure), WEXITSTATUS(status));
	const std::vector<std::string> lines = logLines(file("Application.log"));
	ASSERT_GE(lines.size(), 2u);
	EXPECT_EQ("Log file \"Application.log\" created", lines[0]);
	EXPECT_NE(std::string::npos, lines[1].find("Unable to read application settings;"));
	EXPECT_EQ(std::string::npos, readFile(file("stderr.txt")).find("The game is not built yet"));
}

// Per-user settings that fail once the window exists: that window's destruction posts a quit, which
// the retry with the shared settings must not take for its own. The retry runs until its state ends it.
TEST_F(LauncherMachineTest, SharedSettingsRunAfterUserSettingsFailedWithAWindow)
{
	writeSettings(machineSettings(), Path(L"Application.config"));
	writeSettings(machineSettings(), Path(L"Own.config"));
	const std::string good = readFile(file("Own.config"));
	const auto flipped = [&](const std::string& word) {
		std::string text = good;
		const size_t at = text.find(word);
		EXPECT_NE(std::string::npos, at) << word;
		text[at + word.size() - 1] ^= 0x01;
		return text;
	};
	// Both servers are made after the render system, whose window comes first.
	const std::string cases[] = { flipped("Physics.Type"), flipped("korvane.script.ScriptManagerLua") };
	for (const std::string& text : cases)
	{
		SCOPED_TRACE(text);
		std::filesystem::remove(file(userFile() + ".damaged"));
		std::ofstream(file(userFile()), std::ios::binary) << text;
		state = new ScriptedState(journal, "A");
		state->onUpdate = [](IStateManager*, IUpdateControl&, const IUpdateInfo& info) {
			return info.getFrame() >= 3 ? int32_t(IState::UrExit) : 0;
		};
		EXPECT_EQ(ExitSuccess, launchOnMachine(L""));
		const std::string log = readFile(file("Application.log"));
		EXPECT_NE(std::string::npos, log.find("trying the shared settings")) << log;
		EXPECT_GE(state->updates.load(), 3) << "the retry ended before its state did\n" << log;
		EXPECT_EQ(text, readFile(file(userFile() + ".damaged")));
	}
}

// A finished launch leaves nothing in the process that ends the next one early: its window's quit goes with it.
TEST_F(LauncherMachineTest, LaunchesInTurnInOneProcessEachRunTheirFrames)
{
	writeSettings(machineSettings(), Path(L"Application.config"));
	for (int run = 0; run < 3; ++run)
	{
		SCOPED_TRACE(run);
		state = new ScriptedState(journal, "A");
		state->onUpdate = [](IStateManager*, IUpdateControl&, const IUpdateInfo& info) {
			return info.getFrame() >= 3 ? int32_t(IState::UrExit) : 0;
		};
		const Ref<palisar::test::TestStateFactory> factory = new palisar::test::TestStateFactory(journal, state);
		EXPECT_EQ(ExitSuccess, launch(CommandLine(L"Halvorn", L"-s"), factory, realServers));
		EXPECT_GE(state->updates.load(), 3) << readFile(file("Application.log"));
	}
}

// A terminate request while the per-user settings fail still ends the program: its quit is not
// discarded with the failed window's, and the shared settings are not tried.
TEST_F(LauncherMachineTest, TerminateRequestDuringTheFailedFirstTryEndsTheProgram)
{
	forceLinkType(QuitRequestingPhysicsManager::getClassTypeInfo());
	writeSettings(machineSettings(), Path(L"Application.config"));
	Ref<Settings> own = machineSettings();
	own->setProperty<PropertyString>(L"Physics.Type", L"palisar.test.QuitRequestingPhysicsManager");
	writeSettings(own, Path(core::nativeToWide(userFile())));
	const std::string kept = readFile(file(userFile()));

	state = new ScriptedState(journal, "A");
	EXPECT_EQ(ExitFailure, launchOnMachine(L""));
	const std::string log = readFile(file("Application.log"));
	EXPECT_NE(std::string::npos, log.find("asked to end, so the shared settings are not tried")) << log;
	EXPECT_EQ(std::string::npos, log.find("trying the shared settings")) << log;
	EXPECT_NE(std::string::npos, log.find("FATAL ERROR \"Unable to create application;")) << log;
	EXPECT_EQ(0u, journal->count("enter A"));
	EXPECT_EQ(kept, readFile(file(userFile()))) << "not to blame: the program was asked to end";

	// The request ended that run only: the next one retries as before.
	writeSettings(machineSettings(), Path(core::nativeToWide(userFile())));
	std::string text = readFile(file(userFile()));
	text[text.find("Physics.Type") + 3] ^= 0x01;
	std::ofstream(file(userFile()), std::ios::binary) << text;
	state->onUpdate = [](IStateManager*, IUpdateControl&, const IUpdateInfo&) { return int32_t(IState::UrExit); };
	EXPECT_EQ(ExitSuccess, launchOnMachine(L""));
	EXPECT_EQ(1u, journal->count("enter A"));
}

// What the game declares to the online platform lies beside its content, and is found there from
// any working folder.
TEST_F(LauncherMachineTest, DeclarationsBesideTheContentAreFoundFromAnyWorkingFolder)
{
	std::ofstream(database.folder.native("steam_app.txt"), std::ios::binary) << "achievement\tACHIEVEMENT_DECLARED\t0\n";
	writeSettings(machineSettings(), Path(L"Application.config"));

	bool declared = false;
	state = new ScriptedState(journal, "A");
	state->onUpdate = [&](IStateManager*, IUpdateControl&, const IUpdateInfo&) {
		// The online server has started the platform.
		if (SteamUserStats()->RequestCurrentStats())
			SteamAPI_RunCallbacks();
		declared = SteamUserStats()->SetAchievement("ACHIEVEMENT_DECLARED");
		return int32_t(IState::UrExit);
	};
	EXPECT_EQ(ExitSuccess, launchOnMachine(L"-s"));
	EXPECT_TRUE(declared) << readFile(file("Application.log"));
	EXPECT_EQ(1, state->updates.load());
}

// Files the launcher writes replace what is at their names: a link there is not written through.
TEST_F(LauncherTest, SettingsAndLogAreNeverWrittenThroughLinks)
{
	Ref<Settings> shared = baseSettings();
	// Written back as 4 (the count the options offer): a write through the link would change the shared file.
	shared->setProperty<PropertyInteger>(L"Render.MultiSample", 3);
	writeSettings(shared, Path(L"Application.config"));
	const std::string sharedText = readFile(file("Application.config"));
	std::filesystem::create_symlink(file("Application.config"), file(userFile()));
	std::ofstream(file("victim"), std::ios::binary) << "kept";
	std::filesystem::create_symlink(file("victim"), file("Application.log"));
	std::filesystem::create_symlink(file("planted"), file(userFile() + ".new"));

	EXPECT_EQ(ExitSuccess, run(L""));
	EXPECT_EQ(sharedText, readFile(file("Application.config")));
	EXPECT_EQ("kept", readFile(file("victim")));
	EXPECT_FALSE(std::filesystem::exists(file("planted")));
	EXPECT_FALSE(std::filesystem::is_symlink(file(userFile())));
	EXPECT_FALSE(std::filesystem::is_symlink(file("Application.log")));
	EXPECT_EQ(0u, readFile(file("Application.log")).find("Log file \"Application.log\" created"));
	const Ref<Settings> written = readSettings(Path(core::nativeToWide(file(userFile()))));
	ASSERT_TRUE(written);
	EXPECT_EQ(4, written->getProperty<PropertyInteger>(L"Render.MultiSample", 0));
	EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file(userFile() + ".new"))));
}

}
