/*
 * Runs the game as a child process in a temporary work folder, feeds it keys through a named pipe
 * and judges it from outside by its log, its account file, its save game and frames it is asked to
 * write. start() spawns the program with the key feed preloaded; after that the helpers press keys
 * and wait in waitFor(), which wakes when files change and gives up at a ceiling or when the child
 * ends. The child's id in m_child is the shared state: running() and terminate() reap the child
 * and set it to -1, which makes later calls and TearDown() leave it alone. Menu helpers depend on
 * order, since keys sent before a menu is shown are lost.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <utility>
#include "Common/BinaryRoundTrip.h"
#include "Common/RunTool.h"
#include "Core/Io/Path.h"
#include "Core/Settings/PropertyString.h"
#include "Core/Settings/Settings.h"
#include "Core/System/NativeString.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "Database/Instance.h"
#include "Framework/Launch/Launcher.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/LevelGroup.h"
#include "Shared/Data/LevelInfo.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/GameTypes.h"
#include "Shared/State/VoxaStateFactory.h"
#include "GameRun.h"

// The test's own environment, which start() copies and extends for the child.
extern char** environ;

namespace game::test
{

using namespace korvane;

// These texts are searched for as parts of log lines, so a quoted id can be put before one to ask
// for a particular object.
const char* const LevelLoadLine = "(game.LevelSceneData) created";
const char* const NoBlocksLine = "Unable to create Voxa entity; ignored";
const char* const FrontEndSceneLine = "\"{D9DAC88C-90F3-104D-B6ED-6BFAA48FFF10}\" (korvane.scene.Scene) created";

namespace
{

// Made after the front end's scene only by the front end's own entry: its post-processing.
const char* const ShaderLine = "(korvane.render.Shader) created";

// FrontEndSceneLine ends with this text, so a front end's line matches both; code that tells them
// apart has to test FrontEndSceneLine first.
const char* const SceneLine = "(korvane.scene.Scene) created";

const char* const SoundLine = "(korvane.sound.Sound) created";

/*! The wall time a wait has given a program, less what the machine held it back: the longest time
 * any of its threads spent runnable but waiting for a processor meanwhile (its schedstat). On a busy
 * machine the program does in a minute what it does in seconds alone; a wait's ceiling counts the
 * seconds, so that it only ever stops a program that hangs.
 */
class GivenTime
{
public:
	// The baseline is taken at construction, so waiting the threads did before this wait is not
	// credited to it.
	explicit GivenTime(pid_t process) : m_tasks("/proc/" + std::to_string(process) + "/task"), m_start(std::chrono::steady_clock::now())
	{
		m_baseline = waits();
	}

	// For example, a thread that had waited 2 s at the start and 5 s now was held back 3 s; after
	// 10 s of wall time the program has been given 7 s.
	std::chrono::nanoseconds elapsed()
	{
		for (const auto& [thread, waited] : waits())
		{
			// A thread started during the wait counts all it waited.
			const auto known = m_baseline.find(thread);
			m_heldBack = std::max(m_heldBack, waited - (known != m_baseline.end() ? known->second : 0));
		}
		return std::chrono::steady_clock::now() - m_start - std::chrono::nanoseconds(m_heldBack);
	}

private:
	std::string m_tasks;
	std::chrono::steady_clock::time_point m_start;
	std::map<std::string, int64_t> m_baseline;
	//! Only grows: a thread that ended takes its count along.
	int64_t m_heldBack = 0;

	//! Nanoseconds each thread has waited for a processor, by its id.
	std::map<std::string, int64_t> waits() const
	{
		std::map<std::string, int64_t> waited;
		std::error_code error;
		// With the error code, a process folder that cannot be opened gives an empty map instead
		// of an exception, as when the child has already gone.
		for (const std::filesystem::directory_entry& task : std::filesystem::directory_iterator(m_tasks, error))
		{
			std::ifstream stat(task.path() / "schedstat");
			int64_t running = 0;
			int64_t waiting = 0;
			// The first number is the time spent running, the second the time spent runnable
			// without a processor. A thread that ends between the listing and the read fails here
			// and is left out.
			if (stat >> running >> waiting)
				waited[task.path().filename().string()] = waiting;
		}
		return waited;
	}
};

// Splits at tabs and keeps empty fields between two of them, so positions stay fixed: "a", tab,
// tab, "b" gives three fields. An empty line gives none.
std::vector<std::string> fields(const std::string& line)
{
	std::vector<std::string> out;
	std::istringstream in(line);
	for (std::string field; std::getline(in, field, '\t');)
		out.push_back(field);
	return out;
}

bool white(uint8_t r, uint8_t g, uint8_t b)
{
	return r >= 200 && g >= 200 && b >= 200;
}

// The limit on blue keeps this apart from white(), which needs blue of 200 or more: no pixel
// passes both.
bool yellow(uint8_t r, uint8_t g, uint8_t b)
{
	return r >= 200 && g >= 170 && g <= 245 && b <= 140;
}

bool dark(uint8_t r, uint8_t g, uint8_t b)
{
	return std::max({ r, g, b }) < 48;
}

//! Below the panel's colour laid over anything: the level dimmed behind a menu.
bool dimmed(uint8_t r, uint8_t g, uint8_t b)
{
	return std::max({ r, g, b }) <= 100;
}

//! A binary PPM image as the key feed writes it, with its "# ticks" comment.
std::optional<Frame> readFrame(const std::string& fileName)
{
	const std::vector<uint8_t> bytes = korvane::test::readFileBytes(fileName);
	const std::string text(bytes.begin(), bytes.end());
	std::istringstream in(text);
	std::string magic, hash, word;
	Frame frame;
	int32_t maximum = 0;
	// The header is read word by word: P6, the comment's "#" and "ticks", the tick count, then
	// width, height and the maximum 255. Another order or a deeper pixel format is refused.
	if (!(in >> magic >> hash >> word >> frame.ticks >> frame.width >> frame.height >> maximum) || magic != "P6" || hash != "#" ||
		word != "ticks" || maximum != 255 || frame.width <= 0 || frame.height <= 0)
		return std::nullopt;
	// Exactly one whitespace byte separates the maximum from the pixels. Skipping more would
	// swallow pixel bytes that happen to look like whitespace.
	const size_t start = size_t(in.tellg()) + 1;
	const size_t size = size_t(frame.width) * size_t(frame.height) * 3;
	// A file with fewer pixel bytes than its header announces is no frame; without this the copy
	// below would read past the end.
	if (bytes.size() < start + size)
		return std::nullopt;
	frame.rgb.assign(bytes.begin() + std::ptrdiff_t(start), bytes.begin() + std::ptrdiff_t(start + size));
	return frame;
}

}

// Drops a carriage return at a line's end, so texts with either line ending compare alike. A last
// line without a line break is kept.
std::vector<std::string> lines(const std::string& text)
{
	std::vector<std::string> out;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);)
	{
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		out.push_back(line);
	}
	return out;
}

// Counts matches that do not overlap, going on after the end of the last one. The part must not be
// empty, or the search would not advance.
size_t occurrences(const std::string& text, const std::string& part)
{
	size_t count = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
		++count;
	return count;
}

// A "board" line names the board that the "entry" lines after it belong to, and an entry's third
// field is its score: board LB_TOTAL_SCORE followed by an entry with 125 gives that name the list
// { 125 }. Entries before the first board are skipped. The score must be a number, since stoi
// throws otherwise.
std::map<std::string, std::vector<int32_t>> leaderboards(const std::string& account)
{
	std::map<std::string, std::vector<int32_t>> boards;
	std::string board;
	for (const std::string& line : lines(account))
	{
		const std::vector<std::string> f = fields(line);
		// Indexing creates the board even when no entry follows, so a board without scores is
		// present with an empty list.
		if (f.size() >= 2 && f[0] == "board")
			boards[board = f[1]];
		else if (f.size() >= 3 && f[0] == "entry" && !board.empty())
			boards[board].push_back(std::stoi(f[2]));
	}
	return boards;
}

bool achieved(const std::string& account, const std::string& achievement)
{
	return account.find("achievement\t" + achievement + "\t1") != std::string::npos;
}

// Nothing is returned for a statistic that is missing or does not parse, which keeps it distinct
// from one recorded as 0.
std::optional<float> statistic(const std::string& account, const std::string& name)
{
	for (const std::string& line : lines(account))
	{
		const std::vector<std::string> f = fields(line);
		float value = 0.0f;
		if (f.size() == 3 && f[0] == "stat" && f[1] == name &&
			std::from_chars(f[2].data(), f[2].data() + f[2].size(), value).ec == std::errc())
			return value;
	}
	return std::nullopt;
}

// The rectangle is given in a 1280 by 720 layout, with its right and bottom edges excluded. It is
// scaled by the frame's height and centred across its width, so the same numbers serve other
// window sizes.
int32_t Frame::count(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const std::function<bool(uint8_t, uint8_t, uint8_t)>& test) const
{
	// In a 1600 by 720 frame the scale is 1 and left is 160, so x 420 becomes 580. In a 1024 by
	// 768 frame left is about -171, and the clamp cuts off what lies outside the picture.
	const float scale = float(height) / 720.0f;
	const float left = (float(width) - 1280.0f * scale) * 0.5f;
	const int32_t fx0 = std::clamp(int32_t(left + float(x0) * scale), 0, width);
	const int32_t fx1 = std::clamp(int32_t(left + float(x1) * scale), 0, width);
	const int32_t fy0 = std::clamp(int32_t(float(y0) * scale), 0, height);
	const int32_t fy1 = std::clamp(int32_t(float(y1) * scale), 0, height);
	int32_t passed = 0;
	for (int32_t y = fy0; y < fy1; ++y)
		for (int32_t x = fx0; x < fx1; ++x)
		{
			// Rows follow each other without padding, three bytes a pixel.
			const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
			passed += test(p[0], p[1], p[2]) ? 1 : 0;
		}
	return passed;
}

// Goes through count() so that scaling and clamping are the same, which makes the quotient of the
// two a true share of the rectangle at any frame size.
int32_t Frame::area(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const
{
	return count(x0, y0, x1, y1, [](uint8_t, uint8_t, uint8_t) { return true; });
}

// The share of dark pixels is compared by multiplying, without a division: of the 921600 pixels of
// a 1280 by 720 frame at least 645120, seven tenths, must be dark.
bool showsTheLoadingMovie(const Frame& frame)
{
	// "Loading..." across the middle, the dot running under it from 560 to 720, the rest black.
	return frame.count(420, 300, 860, 395, white) >= 40 && frame.count(550, 396, 730, 420, yellow) >= 10 &&
		frame.count(0, 0, 1280, 720, dark) * 10 >= frame.area(0, 0, 1280, 720) * 7;
}

// White counts as part of the panel, so that the menu's own writing does not lower the share, of
// which eight tenths are needed.
bool showsThePauseMenu(const Frame& frame)
{
	// Its last three choices, below the heading, a blank line and the first choice; a level's
	// preview, on the same panel, has nothing there.
	return frame.count(210, 318, 1070, 475, white) >= 150 &&
		frame.count(200, 180, 1080, 540, [](uint8_t r, uint8_t g, uint8_t b) { return dimmed(r, g, b) || white(r, g, b); }) * 10 >=
		frame.area(200, 180, 1080, 540) * 8;
}

// Makes both of the pause menu's tests and one more, so a frame of the win menu also passes
// showsThePauseMenu(); the reverse does not hold when the second line is blank.
bool showsTheWinMenu(const Frame& frame)
{
	// "Well done" and the score in the first two lines (a pause menu's second line is blank), the
	// choices below them, on the panel that dims the level.
	return frame.count(210, 205, 1070, 275, white) >= 80 && frame.count(210, 318, 1070, 475, white) >= 150 &&
		frame.count(200, 180, 1080, 540, [](uint8_t r, uint8_t g, uint8_t b) { return dimmed(r, g, b) || white(r, g, b); }) * 10 >=
		frame.area(200, 180, 1080, 540) * 8;
}

void GameRunTest::SetUp()
{
	ASSERT_TRUE(m_work.valid());
	ASSERT_TRUE(m_store.valid());
	ASSERT_TRUE(std::filesystem::exists(binary())) << binary();
	// The game's folder holds what it declares to the online platform; the account starts empty.
	std::filesystem::copy_file(GAMETEST_APP_DECLARATIONS, m_work.native("steam_app.txt"));
	// Read and write, so that opening it waits for no reader and the key feed never sees its end.
	ASSERT_EQ(0, ::mkfifo(m_work.native("keys").c_str(), 0600));
	// Without blocking, a write to a full pipe fails at once and is reported by key() instead of
	// hanging the test. The child does not inherit this descriptor; it is given the pipe's name.
	m_keys = ::open(m_work.native("keys").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
	ASSERT_GE(m_keys, 0);
}

// A child is still held here when a test stopped early. It is killed outright and then waited for,
// so that it neither outlives the test nor stays a zombie.
void GameRunTest::TearDown()
{
	if (m_child > 0)
	{
		::kill(m_child, SIGKILL);
		::waitpid(m_child, nullptr, 0);
	}
	if (m_keys >= 0)
		::close(m_keys);
}

// The line break ends a command for the key feed. A failed assertion leaves this function alone;
// the caller goes on with its next step.
void GameRunTest::key(const std::string& line)
{
	const std::string text = line + "\n";
	ASSERT_EQ(ssize_t(text.size()), ::write(m_keys, text.data(), text.size()));
}

void GameRunTest::press(const std::string& name)
{
	key("down " + name);
	key("up " + name);
}

namespace
{

//! What pick takes from the sample database's game description; null without one.
Guid fromGameInfo(const std::function<Guid(const GameInfo&)>& pick)
{
	registerGameTypes();
	Ref<db::Database> database = new db::Database();
	if (!database->open(db::ConnectionString(L"provider=korvane.db.CompactDatabase;fileName=" + core::nativeToWide(GAMETEST_DATABASE))))
		return Guid();
	Ref<StaticGameInfo> description = database->getObjectReadOnly<StaticGameInfo>(VoxaStateFactory::StaticGameInfoGuid);
	const GameInfo* gameInfo = description ? description->getGameInfo() : nullptr;
	// The choice is made while the database is open, and what leaves is a plain Guid, so nothing
	// read from the database is used after it is closed.
	const Guid guid = gameInfo ? pick(*gameInfo) : Guid();
	database->close();
	return guid;
}

}

// Both numbers count from 0. A group or level out of range gives a null Guid rather than an access
// past the end.
Guid GameRunTest::levelGuid(size_t group, size_t level)
{
	return fromGameInfo([&](const GameInfo& gameInfo) {
		if (group < gameInfo.m_levelGroups.size() && level < gameInfo.m_levelGroups[group]->m_levelInfos.size())
			return gameInfo.m_levelGroups[group]->m_levelInfos[level]->m_guid;
		return Guid();
	});
}

Guid GameRunTest::assetGuid(const std::wstring& path)
{
	registerGameTypes();
	Ref<db::Database> database = new db::Database();
	if (!database->open(db::ConnectionString(L"provider=korvane.db.CompactDatabase;fileName=" + core::nativeToWide(GAMETEST_DATABASE))))
		return Guid();
	Ref<db::Instance> instance = database->getInstanceByPath(path);
	const Guid guid = instance ? instance->getGuid() : Guid();
	database->close();
	return guid;
}

Guid GameRunTest::menuEnterSoundGuid()
{
	return fromGameInfo([](const GameInfo& gameInfo) { return gameInfo.m_menuSoundEnter.getGuid(); });
}

Ref<SaveGameData> GameRunTest::readSaveGame() const
{
	return korvane::test::readBinary<SaveGameData>(korvane::test::readFileBytes(m_store.native("remote/Halvorn")));
}

// A non-empty GAMETEST_HALVORN chooses another program than the one built in. start() changes the
// child's folder before the program is looked up, so the path should be absolute.
const char* GameRunTest::binary()
{
	const char* other = std::getenv("GAMETEST_HALVORN");
	return other && *other ? other : HALVORN_BINARY;
}

void GameRunTest::start(const std::string& settings)
{
	// Settings that useEditedContent() wrote are already in place, and copying a file onto itself
	// would throw.
	if (settings != m_work.native("Application.config"))
		std::filesystem::copy_file(settings, m_work.native("Application.config"), std::filesystem::copy_options::overwrite_existing);

	// Options of the sanitizers are added to those the test runs with: an address-sanitizer build's
	// runtime, which wants to come first among the libraries, lets the key feed come before it.
	std::pair<const char*, std::string> options[] = {
		{ "ASAN_OPTIONS=", "verify_asan_link_order=0" },
	};
	std::vector<std::string> entries;
	std::vector<bool> added(std::size(options), false);
	for (char** entry = environ; *entry; ++entry)
	{
		entries.push_back(*entry);
		for (size_t i = 0; i < std::size(options); ++i)
		{
			// A variable that is already set is extended: "ASAN_OPTIONS=a=1" becomes
			// "ASAN_OPTIONS=a=1:verify_asan_link_order=0". One that is not set is added after the
			// loop.
			if (entries.back().rfind(options[i].first, 0) == 0)
			{
				entries.back() += ":" + options[i].second;
				added[i] = true;
			}
		}
	}
	for (size_t i = 0; i < std::size(options); ++i)
	{
		if (!added[i])
			entries.push_back(options[i].first + options[i].second);
	}
	entries.push_back("KORVANE_STEAM_HOME=" + m_store.native());
	std::string preload = std::string("LD_PRELOAD=") + GAMETEST_KEY_FEED;
	for (const std::string& library : m_preloads)
		preload += ":" + library;
	entries.push_back(preload);
	entries.insert(entries.end(), m_environment.begin(), m_environment.end());
	entries.push_back("GAMETEST_KEY_PIPE=" + m_work.native("keys"));
	// The pointers are taken after the last entry is added, because a growing vector moves its
	// strings and would leave earlier pointers dangling. The entries must live until the spawn.
	std::vector<char*> environment;
	for (std::string& entry : entries)
		environment.push_back(entry.data());
	environment.push_back(nullptr);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	// The child starts in the work folder, where the helpers then look for its log and settings.
	posix_spawn_file_actions_addchdir_np(&actions, m_work.native().c_str());
	posix_spawn_file_actions_addopen(&actions, 1, m_work.native("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	posix_spawn_file_actions_addopen(&actions, 2, m_work.native("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	std::vector<char*> arguments{ const_cast<char*>(binary()) };
	for (std::string& argument : m_arguments)
		arguments.push_back(argument.data());
	arguments.push_back(nullptr);
	// The error comes back as the return value, not in errno.
	const int error = posix_spawn(&m_child, binary(), &actions, nullptr, arguments.data(), environment.data());
	posix_spawn_file_actions_destroy(&actions);
	ASSERT_EQ(0, error);
}

// Edits a copy, so the sample database stays as it is for other tests, and writes settings that
// name the copy. The caller then has to pass the work folder's "Application.config" to start(), or
// other settings replace these.
bool GameRunTest::useEditedContent(const std::function<bool(db::Database*)>& edit)
{
	const std::string copy = m_work.native("Halvorn.compact");
	std::filesystem::copy_file(GAMETEST_DATABASE, copy);
	registerGameTypes();
	const std::wstring connection = L"provider=korvane.db.CompactDatabase;fileName=" + core::nativeToWide(copy);
	Ref<db::Database> database = new db::Database();
	if (!database->open(db::ConnectionString(connection)))
		return false;
	const bool edited = edit(database);
	// Closed before the result is looked at, so the copy is released on failure too and before the
	// game opens it.
	database->close();
	if (!edited)
		return false;

	Ref<Settings> settings = palisar::readSettings(Path(core::nativeToWide(GAMETEST_SETTINGS)));
	if (!settings)
		return false;
	settings->setProperty<PropertyString>(L"Palisar.Database", connection);
	const Path settingsPath(m_work.wide("Application.config"));
	palisar::writeSettings(settings, settingsPath);
	return palisar::readSettings(settingsPath) != nullptr;
}

bool GameRunTest::waitFor(const std::function<bool()>& condition, std::chrono::seconds ceiling)
{
	// Without a watcher (the user's instances all taken by other programs) the periodic looks alone
	// see the condition, later but as surely.
	const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	if (watcher >= 0)
	{
		// The watches are set before the condition is first looked at, so a change made between a
		// look and the poll still wakes it. They cover files directly in the two folders; deeper
		// ones are noticed by the periodic look.
		const uint32_t changes = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO;
		inotify_add_watch(watcher, m_work.native().c_str(), changes);
		inotify_add_watch(watcher, m_store.native().c_str(), changes);
	}
	GivenTime given(m_child);
	bool held = false;
	// A condition that already holds returns without waiting and without asking whether the child
	// runs.
	while (!(held = condition()) && given.elapsed() < ceiling && running())
	{
		// The periodic look only notices a child that ended; the files wake the wait.
		pollfd wake = { watcher, POLLIN, 0 };
		// With no watcher the count is 0, and the poll is a plain sleep of 250 ms.
		if (::poll(&wake, watcher >= 0 ? 1 : 0, 250) > 0)
		{
			char events[4096];
			// Empties the queue, so that changes already looked at do not end the next poll at
			// once. The descriptor does not block, so the read fails when nothing is left.
			while (::read(watcher, events, sizeof(events)) > 0)
			{
			}
		}
	}
	if (watcher >= 0)
		::close(watcher);
	// Looked at once more, because the program may have written its last output after the last
	// look and before running() found it ended.
	return held || condition();
}

// Asking has an effect: the call that finds the child ended also reaps it and keeps its status in
// m_earlyStatus, since the system hands that out once. Later calls see -1 and return false.
bool GameRunTest::running()
{
	int status = 0;
	if (m_child <= 0)
		return false;
	if (::waitpid(m_child, &status, WNOHANG) == m_child)
	{
		m_child = -1;
		m_earlyStatus = status;
		return false;
	}
	return true;
}

// Waits without a limit for the child to act on the signal. Returns its exit code, or -1 if there
// was no child or a signal ended it.
int GameRunTest::terminate()
{
	if (m_child <= 0)
		return -1;
	::kill(m_child, SIGTERM);
	int status = 0;
	const pid_t ended = ::waitpid(m_child, &status, 0);
	m_child = -1;
	return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string GameRunTest::log() const
{
	return korvane::test::readFile(m_work.native("Application.log"));
}

bool GameRunTest::logHas(const std::string& text) const
{
	return log().find(text) != std::string::npos;
}

std::string GameRunTest::errors() const
{
	return korvane::test::readFile(m_work.native("stderr.txt"));
}

bool GameRunTest::waitForLog(const std::string& text)
{
	return waitFor([&] { return logHas(text); }, std::chrono::seconds(60));
}

bool GameRunTest::waitForErrors(const std::string& text)
{
	return waitFor([&] { return errors().find(text) != std::string::npos; }, std::chrono::seconds(60));
}

// Returns the count found, which is lower than asked for after a timeout and may be higher
// otherwise, so the caller has to compare.
size_t GameRunTest::waitForLogCount(const std::string& text, size_t count)
{
	waitFor([&] { return occurrences(log(), text) >= count; }, std::chrono::seconds(60));
	return occurrences(log(), text);
}

std::string GameRunTest::account() const
{
	return korvane::test::readFile(m_store.native("account.txt"));
}

::testing::AssertionResult GameRunTest::logInOrder(const std::vector<std::string>& expected) const
{
	// Other lines may stand between the expected ones. The search goes on after each match, so a
	// text listed twice needs two log lines, as for a front end before and after a level.
	const std::vector<std::string> logged = lines(log());
	auto at = logged.begin();
	for (const std::string& line : expected)
	{
		at = std::find_if(at, logged.end(), [&](const std::string& l) { return l.find(line) != std::string::npos; });
		if (at == logged.end())
			return ::testing::AssertionFailure() << "\"" << line << "\" missing or out of order in:\n" << log();
		++at;
	}
	return ::testing::AssertionSuccess();
}

// Counts a front end at the first shader line after its scene line, if no other scene or level
// load comes between. Scene, shader, shader, level load, scene, shader gives 2: the second shader
// finds no scene pending.
size_t GameRunTest::frontEndsEntered() const
{
	size_t entered = 0;
	bool scene = false;
	for (const std::string& line : lines(log()))
	{
		if (line.find(FrontEndSceneLine) != std::string::npos)
			scene = true;
		else if (line.find(SceneLine) != std::string::npos || line.find(LevelLoadLine) != std::string::npos)
			scene = false;
		else if (scene && line.find(ShaderLine) != std::string::npos)
		{
			++entered;
			scene = false;
		}
	}
	return entered;
}

// The number is the total since the program started, not how many more to wait for: after one
// level it is 2.
bool GameRunTest::waitForFrontEnd(size_t times)
{
	return waitFor([&] { return frontEndsEntered() >= times; }, std::chrono::seconds(60));
}

std::optional<Frame> GameRunTest::shoot()
{
	// A running number gives each picture its own name, so the wait cannot be satisfied by an
	// earlier one.
	const std::string file = m_work.native("shot" + std::to_string(m_shots++) + ".ppm");
	key("shot " + file);
	if (!waitFor([&] { return std::filesystem::exists(file); }, std::chrono::seconds(30)))
		return std::nullopt;
	std::optional<Frame> frame = readFrame(file);
	std::filesystem::remove(file);
	return frame;
}

// Measures time by the program's own ticks, from the first frame that did not pass, so a slow
// machine does not shorten what is watched. At least one frame is looked at. Nothing is returned
// both when the time is over and when no frame came.
std::optional<Frame> GameRunTest::watchFrames(const std::function<bool(const Frame&)>& test, uint32_t milliseconds)
{
	std::optional<uint32_t> first;
	for (;;)
	{
		std::optional<Frame> frame = shoot();
		if (!frame)
			return std::nullopt;
		// Tested before the time, so a frame that passes counts even when it comes late.
		if (test(*frame))
			return frame;
		if (!first)
			first = frame->ticks;
		else if (frame->ticks - *first >= milliseconds)
			return std::nullopt;
	}
}

// Return takes the main menu's first choice, then Down is pressed once for each group to skip:
// group 1 gives Escape, Return, Down, Return.
void GameRunTest::pressLevelChoice(size_t group)
{
	press("Escape");
	press("Return");
	for (size_t i = 0; i < group; ++i)
		press("Down");
	press("Return");
}

// Looks through the whole log, so it suits a run's first level; after that the line of the earlier
// level would end the wait at once.
bool GameRunTest::chooseLevel(size_t group)
{
	pressLevelChoice(group);
	return waitFor([&] { return logHas(LevelLoadLine); }, std::chrono::seconds(60));
}

bool GameRunTest::levelEntered() const
{
	// Static, because the id comes from opening the database, while this function is asked again
	// and again by waits.
	static const std::string sound = "\"" + core::wideToNative(menuEnterSoundGuid().format()) + "\" " + SoundLine;
	const std::string text = log();
	// Starts from the last level load, so that a sound created before it does not count.
	const size_t level = text.rfind(LevelLoadLine);
	return level != std::string::npos && text.find(sound, level) != std::string::npos;
}

// Holds Up until the total leaderboard has a score. A level without blocks ends the wait as well
// and also returns true, so callers that care check NoBlocksLine themselves.
bool GameRunTest::playToTheGoal()
{
	key("down Up");
	const bool scored =
		waitFor([&] { return !leaderboards(account())["LB_TOTAL_SCORE"].empty() || logHas(NoBlocksLine); }, std::chrono::seconds(90));
	// Released before the menu keys: they then reach the win menu one update or more after it is shown.
	key("up Up");
	return scored;
}

bool GameRunTest::winMenuToFrontEnd()
{
	// Keys before the menu is shown would reach no menu.
	if (!watchFrames(showsTheWinMenu, 30000))
	{
		ADD_FAILURE() << "the win menu was not shown";
		return false;
	}
	press("Down");
	press("Down");
	press("Return");
	// Two, because the front end was entered once before the level.
	return waitForFrontEnd(2);
}

void GameRunTest::quitFromTheFrontEnd()
{
	press("Escape");
	press("Down");
	press("Down");
	press("Return");
	expectToEndByItself();
}

// The wait's condition is what reaps the child, and it leaves the exit status in m_earlyStatus for
// the checks below.
void GameRunTest::expectToEndByItself()
{
	const bool ended = waitFor([&] { return !running(); }, std::chrono::seconds(60));
	EXPECT_TRUE(ended) << "the program did not end after \"Quit\"; terminated instead\n" << log();
	if (!ended)
	{
		// The program still runs, so there is no exit status to judge; it is ended here and the
		// other checks are skipped.
		terminate();
		return;
	}
	EXPECT_TRUE(WIFEXITED(m_earlyStatus)) << "status " << m_earlyStatus << "; stderr:\n" << errors();
	EXPECT_EQ(0, WEXITSTATUS(m_earlyStatus)) << errors();
	bool userSettings = false;
	for (const auto& entry : std::filesystem::directory_iterator(m_work.native()))
	{
		const std::string name = entry.path().filename().string();
		// Accepts names such as "Application.name.config". The plain "Application.config" was put
		// there by the test and proves nothing, and "Application.log" has another ending.
		userSettings |= name != "Application.config" && name.rfind("Application.", 0) == 0 && name.size() > 7 &&
			name.compare(name.size() - 7, 7, ".config") == 0;
	}
	EXPECT_TRUE(userSettings) << "no per-user settings written at exit";
}

// Judges the log as it stands, so it belongs after the program's end.
void GameRunTest::expectACleanLog() const
{
	EXPECT_FALSE(logHas("LUA PANIC")) << log();
	EXPECT_FALSE(logHas("Unable to load scene")) << log();
	EXPECT_FALSE(logHas(NoBlocksLine)) << log();
}

// Asserts after each step, because the next one's keys would reach the wrong menu or none if it
// had failed.
void GameRunTest::playTheGroupsFirstLevel(size_t group)
{
	start();
	ASSERT_TRUE(waitForFrontEnd(1)) << log();
	ASSERT_TRUE(chooseLevel(group)) << log();
	ASSERT_TRUE(playToTheGoal()) << log();
	ASSERT_FALSE(logHas(NoBlocksLine)) << log();
	ASSERT_TRUE(winMenuToFrontEnd()) << log();
	quitFromTheFrontEnd();
	expectACleanLog();

	// One level, the chosen one, between two front ends.
	const std::string level = "\"" + core::wideToNative(levelGuid(group, 0).format()) + "\" " + LevelLoadLine;
	const std::vector<std::string> logged = lines(log());
	// Counts loads of any level, so a second one fails the test whichever it is; the ordered check
	// below then proves that the one load was the chosen level's.
	EXPECT_EQ(1, std::count_if(logged.begin(), logged.end(), [](const std::string& l) { return l.find(LevelLoadLine) != std::string::npos; }))
		<< log();
	EXPECT_TRUE(logInOrder({ "Initial state ready; enter main loop...", FrontEndSceneLine, level, FrontEndSceneLine }));
}

}
