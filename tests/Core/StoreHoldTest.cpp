#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include "Common/ChildProcess.h"
#include "Common/HeldDisk.h"
#include "Common/LogCapture.h"
#include "Common/Becomes.h"
#include "Core/FileReplacementTestSupport.h"
#include "Core/FileSystemTestSupport.h"
#include "Core/Io/FileReplacement.h"
#include "Core/Io/StoreWriter.h"
#include "Core/Log/Log.h"
#include "Core/System/FileLock.h"
#include "Core/System/NativeString.h"
#include "Core/System/SharedMemoryNames.h"
#include "Core/System/StoreHold.h"

namespace korvane
{
namespace
{

using Clock = StoreHold::Clock;
using test::TempFolder;

// What the processes of these tests are told: the lock they hold, a folder of files, a mark.
const char* const LockVariable = "KORVANE_STOREHOLD_LOCK";
const char* const OtherLockVariable = "KORVANE_STOREHOLD_OTHER_LOCK";
const char* const FolderVariable = "KORVANE_STOREHOLD_FOLDER";

// Said when an end's store goes on without the lock another run holds.
const wchar_t* const StoredAllTheSame = L"is stored all the same";

//! A generous ceiling, which only stops a hang.
constexpr std::chrono::seconds Ceiling{ 60 };

// Two runs storing one file: how often each stores it, and each run's store (all of its mark, of its own size).
constexpr int StoresEach = 40;
constexpr size_t HolderStoreSize = 1 << 20;
constexpr size_t EnderStoreSize = (1 << 20) + 4099;

std::string variable(const char* name)
{
	const char* value = std::getenv(name);
	return value ? value : "";
}

//! Whether another holder finds the lock held.
bool heldElsewhere(const std::string& lockPath)
{
	FileLock other(lockPath);
	return !other.tryTake() && other.heldElsewhere();
}

//! Whether the file holds one run's store whole: as many of its mark as its stores have.
bool holdsAWholeStore(const std::string& path)
{
	const std::string text = test::readFile(path);
	const size_t size = text.empty() ? 0 : text[0] == 'h' ? HolderStoreSize : text[0] == 'e' ? EnderStoreSize : 0;
	return size > 0 && text.size() == size && text.find_first_not_of(text[0]) == std::string::npos;
}

/*! Stores the file StoresEach times through the hold, each one once the one before is answered, and
 * reads it back after each: every store is on the disk, and the file is one store whole. With `clean`,
 * each store is followed by the cleaning a start does while it holds the lock.
 */
void storeAndReadBack(StoreHold& hold, const std::string& path, char mark, size_t size, bool clean)
{
	StoreWriter writer;
	for (int i = 0; i < StoresEach; ++i)
	{
		SCOPED_TRACE(std::string(1, mark) + " " + std::to_string(i));
		std::promise<bool> stored;
		writer.store(path, path + ".new", std::vector<uint8_t>(size, uint8_t(mark)), [&](bool written) { stored.set_value(written); }, hold.guard());
		std::future<bool> answer = stored.get_future();
		ASSERT_EQ(std::future_status::ready, answer.wait_for(Ceiling));
		EXPECT_TRUE(answer.get());
		ASSERT_TRUE(holdsAWholeStore(path)) << "a store was put in place part-written";
		if (clean)
			removeUnfinishedReplacements(path);
	}
}

/*! Another process of the user: runs one of the disabled tests below, and is killed, should it still
 * run, when the test ends.
 */
class OtherProcess
{
public:
	OtherProcess(const std::string& test, const std::vector<std::string>& environment)
		: m_pid(test::startTestInChildProcess(test, environment))
	{
	}

	~OtherProcess()
	{
		if (m_pid > 0)
		{
			::kill(m_pid, SIGKILL);
			test::waitForChildProcess(m_pid);
		}
	}

	OtherProcess(const OtherProcess&) = delete;

	OtherProcess& operator=(const OtherProcess&) = delete;

	bool started() const { return m_pid > 0; }

	//! Its exit code once it ended by itself, or -1.
	int wait()
	{
		const int code = test::waitForChildProcess(m_pid);
		m_pid = -1;
		return code;
	}

private:
	pid_t m_pid;
};

//! Resets what the tests tell the process's run, whatever they end on.
class StoreHoldTest : public ::testing::Test
{
protected:
	void SetUp() override { ASSERT_TRUE(folder.valid()); }

	void TearDown() override
	{
		StoreHold::setEndDeadline(Clock::time_point::max());
		StoreHold::setQuitAsked(false);
		detail::setLockFolderPlaces({});
		test::refuseNewFiles(0);
	}

	std::string file(const std::string& name) const { return folder.native(name); }

	TempFolder folder;
};

// The other process: takes the lock and holds it until it is killed, as a run stopped with Ctrl+Z in a
// store would; "held" in the folder says it has the lock.
TEST(StoreHoldProcess, DISABLED_HoldsTheLockUntilKilled)
{
	FileLock lock(variable(LockVariable));
	ASSERT_TRUE(lock.tryTake());
	test::writeFile(variable(FolderVariable) + "/held", "");
	std::this_thread::sleep_for(std::chrono::seconds(600));
}

// An end whose store waits for a lock another process keeps for good: once the end's deadline is
// there, the store is written all the same, with its line, and on the disk when the end is over.
TEST_F(StoreHoldTest, AnEndsStoreIsWrittenWhileAnotherProcessKeepsTheLock)
{
	const std::string lockPath = file("store.lock");
	OtherProcess holder("StoreHoldProcess.DISABLED_HoldsTheLockUntilKilled", { std::string(LockVariable) + "=" + lockPath, std::string(FolderVariable) + "=" + folder.native() });
	ASSERT_TRUE(holder.started());
	ASSERT_TRUE(test::becomes([&] { return std::filesystem::exists(file("held")); })) << "the other process did not take the lock";

	test::LogCapture warnings(log::warning);
	// As long a wait for another run as the ceiling of this test: only the end's deadline ends it.
	StoreHold hold(lockPath, L"Files", std::chrono::seconds(3600));
	StoreWriter writer;
	const std::string save = file("save");
	writer.store(save, save + ".new", { 's' }, nullptr, hold.guard());
	StoreHold::setEndDeadline(Clock::now() + std::chrono::milliseconds(200));
	EXPECT_TRUE(writer.finish());
	EXPECT_EQ("s", test::readFile(save));
	ASSERT_TRUE(warnings.waitFor(StoredAllTheSame));
	EXPECT_TRUE(heldElsewhere(lockPath)) << "the other process's lock was taken from it";
}

// The other process: a run past its end's deadline, which stores the settings all the same, without
// the lock this one holds, as often as this one does; "storing" in the folder says it has begun.
TEST(StoreHoldProcess, DISABLED_StoresAllTheSamePastItsEnd)
{
	const std::string folder = variable(FolderVariable);
	StoreHold hold(variable(LockVariable), L"Settings", std::chrono::seconds(3600));
	StoreHold::setEndDeadline(Clock::now());
	test::writeFile(folder + "/storing", "");
	storeAndReadBack(hold, folder + "/settings", 'e', EnderStoreSize, false);
}

// Two runs store one file at once, one holding the lock, the other past its end's deadline and so
// without it: neither shares a new file with the other or removes or renames the other's (nor does the
// cleaning of unfinished new files the holder does after each store), so every store lands, the file
// is one store whole whenever either reads it back, and no new file is left.
TEST_F(StoreHoldTest, AStoreWrittenAllTheSameNeverMeetsAnotherRunsWrite)
{
	const std::string lockPath = file("settings.lock");
	StoreHold hold(lockPath, L"Settings", std::chrono::seconds(3600));
	hold.holdForEnd();
	ASSERT_TRUE(hold.held());
	OtherProcess ender("StoreHoldProcess.DISABLED_StoresAllTheSamePastItsEnd", { std::string(LockVariable) + "=" + lockPath, std::string(FolderVariable) + "=" + folder.native() });
	ASSERT_TRUE(ender.started());
	ASSERT_TRUE(test::becomes([&] { return std::filesystem::exists(file("storing")); })) << "the other run did not begin to store";

	storeAndReadBack(hold, file("settings"), 'h', HolderStoreSize, true);
	EXPECT_EQ(0, ender.wait()) << "the other run's stores did not all land whole";
	hold.release();
	for (const auto& entry : std::filesystem::directory_iterator(folder.native()))
		EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".new")) << entry.path();
}

/*! The other process, a run that stores while this one ends: its settings store waits for the
 * settings' lock this one holds for its end, and its save store comes after it on its writer. Ends
 * with 0 once both are on the disk.
 */
TEST(StoreHoldProcess, DISABLED_StoresBehindAWaitForTheSettings)
{
	const std::string folder = variable(FolderVariable);
	StoreHold settings(variable(LockVariable), L"Settings", std::chrono::seconds(3600));
	StoreHold store(variable(OtherLockVariable), L"Store", std::chrono::seconds(3600));
	std::promise<bool> settingsStored;
	std::promise<bool> saveStored;
	StoreWriter& writer = StoreWriter::get();
	writer.store(folder + "/settings", folder + "/settings.new", { 'B' }, [&](bool stored) { settingsStored.set_value(stored); }, settings.guard());
	writer.store(folder + "/save-B", folder + "/save-B.new", { 'B' }, [&](bool stored) { saveStored.set_value(stored); }, store.guard());
	test::writeFile(folder + "/handed-over", "");
	ASSERT_TRUE(settingsStored.get_future().get());
	ASSERT_TRUE(saveStored.get_future().get());
}

// Two runs never wait on each other: this one ends holding its settings' lock, while the other run's
// writer waits for that lock with a save behind it. This run's save takes the store folder's lock at
// once (the other run keeps no lock while its writer waits), so it is written before the other run's
// settings, with no line of a store written without the lock; the other run's stores land after.
TEST_F(StoreHoldTest, TwoRunsStoresNeverWaitOnEachOther)
{
	const std::string settingsLock = file("settings.lock");
	const std::string storeLock = file("store.lock");
	StoreHold settings(settingsLock, L"Settings", std::chrono::seconds(3600));
	StoreHold store(storeLock, L"Store", std::chrono::seconds(3600));
	settings.holdForEnd();
	ASSERT_TRUE(settings.held());

	test::LogCapture warnings(log::warning);
	OtherProcess other("StoreHoldProcess.DISABLED_StoresBehindAWaitForTheSettings",
		{ std::string(LockVariable) + "=" + settingsLock, std::string(OtherLockVariable) + "=" + storeLock, std::string(FolderVariable) + "=" + folder.native() });
	ASSERT_TRUE(other.started());
	ASSERT_TRUE(test::becomes([&] { return std::filesystem::exists(file("handed-over")); })) << "the other run did not hand its stores over";

	std::promise<bool> saveStored;
	const std::string save = file("save-A");
	StoreWriter::get().store(save, save + ".new", { 'A' }, [&](bool stored) { saveStored.set_value(stored); }, store.guard());
	std::future<bool> saved = saveStored.get_future();
	ASSERT_EQ(std::future_status::ready, saved.wait_for(Ceiling)) << "this run's save waits for the other run";
	EXPECT_TRUE(saved.get());
	EXPECT_EQ("A", test::readFile(save));
	EXPECT_FALSE(std::filesystem::exists(file("settings"))) << "the other run stored the settings this run holds for its end";
	StoreWriter::get().store(file("settings"), file("settings.new"), { 'A' }, nullptr, settings.guard());
	StoreWriter::get().waitIdle();
	settings.release();

	EXPECT_EQ(0, other.wait());
	EXPECT_EQ("B", test::readFile(file("settings")));
	EXPECT_EQ("B", test::readFile(file("save-B")));
	for (const std::wstring& line : warnings.lines())
		EXPECT_EQ(std::wstring::npos, line.find(StoredAllTheSame)) << core::wideToNative(line);
}

// A store holds the lock only while it is written: taken when the writer comes to it, let go of once
// it is on the disk, and once it failed, until its retry, so that a store that keeps failing keeps no
// other run waiting.
TEST_F(StoreHoldTest, AStoreHoldsTheLockWhileItIsWritten)
{
	const std::string lockPath = file("files.lock");
	StoreHold hold(lockPath, L"Files", std::chrono::seconds(60));
	StoreWriter writer(std::chrono::hours(1));

	test::HeldDisk disk;
	std::promise<void> writing;
	const StoreWriter::Write heldWrite = disk.write();
	const std::string first = file("first");
	writer.store(first, first + ".new", { 'a' }, nullptr, hold.guard([&](const std::string& path, const std::string& temporaryPath, const std::vector<uint8_t>& bytes, std::wstring& outReason) {
		writing.set_value();
		return heldWrite(path, temporaryPath, bytes, outReason);
	}));
	ASSERT_EQ(std::future_status::ready, writing.get_future().wait_for(Ceiling));
	EXPECT_TRUE(heldElsewhere(lockPath));
	disk.answer();
	writer.waitIdle();
	EXPECT_FALSE(heldElsewhere(lockPath));
	EXPECT_FALSE(hold.held());

	// A folder at the file's name fails the store: it waits for its retry without the lock.
	const std::string second = file("second");
	std::filesystem::create_directory(second);
	test::LogCapture errors;
	writer.store(second, second + ".new", { 'b' }, nullptr, hold.guard());
	writer.waitIdle();
	ASSERT_FALSE(errors.lines().empty());
	EXPECT_FALSE(heldElsewhere(lockPath)) << "the failed store keeps the lock";
	std::filesystem::remove(second);
	EXPECT_TRUE(writer.finish());
	EXPECT_EQ("b", test::readFile(second));
}

// A start that waits for another run ends its wait at once when the run is asked to end, and reads
// nothing; a store's wait does not end with it, only with the end's deadline.
TEST_F(StoreHoldTest, AStartsWaitEndsWhenTheRunIsAskedToEnd)
{
	const std::string lockPath = file("files.lock");
	FileLock other(lockPath);
	ASSERT_TRUE(other.tryTake());
	StoreHold hold(lockPath, L"Files", std::chrono::seconds(3600));
	std::future<StoreHold::Taken> reading = std::async(std::launch::async, [&] { return hold.holdForReading(Clock::now() + std::chrono::hours(1)); });
	EXPECT_EQ(std::future_status::timeout, reading.wait_for(std::chrono::milliseconds(20)));
	StoreHold::setQuitAsked(true);
	ASSERT_EQ(std::future_status::ready, reading.wait_for(Ceiling));
	EXPECT_EQ(StoreHold::Taken::RunEnds, reading.get());
	EXPECT_TRUE(StoreHold::startGivenUp());
	EXPECT_FALSE(hold.held());
	hold.readingDone();

	std::promise<bool> stored;
	StoreWriter writer;
	const std::string settings = file("settings");
	writer.store(settings, settings + ".new", { 'q' }, [&](bool written) { stored.set_value(written); }, hold.guard());
	std::future<bool> written = stored.get_future();
	EXPECT_EQ(std::future_status::timeout, written.wait_for(std::chrono::milliseconds(20))) << "a store went on without the lock before the end's deadline";
	other.release();
	ASSERT_EQ(std::future_status::ready, written.wait_for(Ceiling));
	EXPECT_TRUE(written.get());
}

// Where something else stands at the lock's place, the run says so once, on the log, and its hold
// still keeps another run out.
TEST_F(StoreHoldTest, ALockPassedOverIsSaidOnceAndStillGuards)
{
	const std::string lockPath = file("files.lock");
	std::filesystem::create_directory(lockPath);
	test::LogCapture warnings(log::warning);
	StoreHold hold(lockPath, L"Files", std::chrono::seconds(60));
	EXPECT_EQ(StoreHold::Taken::Held, hold.holdForReading(Clock::now()));
	EXPECT_TRUE(heldElsewhere(lockPath));
	hold.readingDone();
	EXPECT_FALSE(heldElsewhere(lockPath));
	hold.holdForEnd();
	EXPECT_TRUE(heldElsewhere(lockPath));
	hold.release();

	size_t said = 0;
	for (const std::wstring& line : warnings.lines())
		said += line.find(L"a folder stands at") != std::wstring::npos ? 1 : 0;
	EXPECT_EQ(1u, said);
	EXPECT_TRUE(std::filesystem::is_directory(lockPath));
}

// A lock folder where no lock file can be made (its disk out of room) is passed over for the next
// place, as the log says: the lock is the user's own there, and another holder meets it there, also
// once the first folder takes files again. Where no place takes one, the log says what each answered
// and the files go without a lock; only where there is no folder does it say the user has none.
TEST_F(StoreHoldTest, ALockFolderThatTakesNoFileIsPassedOver)
{
	const std::string uid = std::to_string(::getuid());
	for (const char* name : { "game", "refused", "refused-too", "next" })
		std::filesystem::create_directory(file(name));
	// Nothing but the user's own lock guards the files: a link stands at the lock's place.
	const std::string place = file("game/files.lock");
	std::filesystem::create_symlink(file("victim"), place);
	detail::setLockFolderPlaces({ file("refused"), file("next") });
	test::refuseNewFiles(ENOSPC);

	test::LogCapture warnings(log::warning);
	StoreHold hold(place, L"Files", std::chrono::seconds(60));
	ASSERT_EQ(StoreHold::Taken::Held, hold.holdForReading(Clock::now()));
	const std::wstring passedOver = L"Files: no lock file can be made in \"" + folder.wide("refused/korvane-" + uid) + L"\" (No space left on device), so the user's own lock is \"" + folder.wide("next/korvane-" + uid + "/");
	ASSERT_TRUE(warnings.waitFor(passedOver));
	FileLock other(place);
	EXPECT_FALSE(other.tryTake());
	EXPECT_TRUE(other.heldElsewhere());
	test::refuseNewFiles(0);
	EXPECT_FALSE(other.tryTake()) << "the lock in the next place was not seen from the first";
	EXPECT_TRUE(other.heldElsewhere());
	hold.readingDone();
	ASSERT_TRUE(other.tryTake());
	EXPECT_EQ(0u, other.ownPath().rfind(file("refused/korvane-" + uid + "/"), 0)) << other.ownPath();
	EXPECT_EQ(StoreHold::Taken::HeldElsewhere, hold.holdForReading(Clock::now()));
	hold.readingDone();
	other.release();

	struct Case
	{
		const char* what;
		std::vector<std::string> places;
		std::wstring said;
		bool saysNoFolder;
	};
	const Case cases[] = {
		{ "no place takes a lock file", { file("refused"), file("refused-too") },
			L"no lock file can be made in \"" + folder.wide("refused/korvane-" + uid) + L"\" (No space left on device) and no lock file can be made in \"" +
				folder.wide("refused-too/korvane-" + uid) + L"\" (No space left on device); they are kept without a lock", false },
		{ "no place has a lock folder", { file("missing") }, L"the user has no lock folder of its own; they are kept without a lock", true },
	};
	test::refuseNewFiles(ENOSPC);
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		detail::setLockFolderPlaces(c.places);
		test::LogCapture unguarded(log::warning);
		StoreHold without(place, L"Files", std::chrono::seconds(60));
		EXPECT_EQ(StoreHold::Taken::Unguarded, without.holdForReading(Clock::now()));
		without.readingDone();
		ASSERT_TRUE(unguarded.waitFor(c.said));
		size_t noFolder = 0;
		for (const std::wstring& line : unguarded.lines())
			noFolder += line.find(L"the user has no lock folder") != std::wstring::npos ? 1 : 0;
		EXPECT_EQ(c.saysNoFolder ? 1u : 0u, noFolder);
	}
	EXPECT_FALSE(std::filesystem::exists(file("victim"))) << "a lock was made through the link";
}

}
}
