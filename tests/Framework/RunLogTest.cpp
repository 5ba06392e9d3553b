#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Common/Becomes.h"
#include "Core/FileSystemTestSupport.h"
#include "Core/System/SharedMemoryNames.h"
#include "Framework/Launch/RunLog.h"

extern char** environ;

namespace
{

using namespace palisar;

//! Starts in a folder of their own: the working folder is changed for the test.
class RunLogTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(folder.valid());
		m_oldDirectory = std::filesystem::current_path();
		std::filesystem::current_path(folder.native());
	}

	void TearDown() override
	{
		for (RunLog& log : logs)
			ending(log);
		std::filesystem::current_path(m_oldDirectory);
	}

	//! A run starts: its log is made.
	RunLog& starting()
	{
		logs.push_back(createRunLog());
		EXPECT_GE(logs.back().handle, 0);
		return logs.back();
	}

	//! The run's end: its log is closed.
	static void ending(RunLog& log)
	{
		if (log.handle >= 0)
			::close(log.handle);
		log.handle = -1;
	}

	static void write(const RunLog& log, const std::string& text) { ASSERT_EQ(ssize_t(text.size()), ::write(log.handle, text.data(), text.size())); }

	std::string file(const std::string& name) const { return folder.native(name); }

	korvane::test::TempFolder folder;
	std::vector<RunLog> logs;

private:
	std::filesystem::path m_oldDirectory;
};

// A start while an earlier run in the folder still writes its log keeps that log under the first free
// name; the earlier run goes on writing into it and learns its name, and a third start keeps the second's.
TEST_F(RunLogTest, ALogARunStillWritesIsKeptUnderAnotherName)
{
	logs.reserve(3);
	RunLog& first = starting();
	EXPECT_TRUE(first.keptAs.empty());
	write(first, "first started\n");
	RunLog& second = starting();
	EXPECT_EQ("Application.earlier.log", second.keptAs);
	EXPECT_FALSE(second.earlierKeptItsName);
	write(first, "first ends\n");
	write(second, "second started\n");
	EXPECT_EQ("first started\nfirst ends\n", korvane::test::readFile(file("Application.earlier.log")));
	EXPECT_EQ("second started\n", korvane::test::readFile(file("Application.log")));
	EXPECT_EQ(L"Application.earlier.log", runLogName(first.handle));
	EXPECT_EQ(L"Application.log", runLogName(second.handle));

	RunLog& third = starting();
	EXPECT_EQ("Application.earlier-2.log", third.keptAs);
	EXPECT_EQ(L"Application.earlier-2.log", runLogName(second.handle));
	EXPECT_EQ("second started\n", korvane::test::readFile(file("Application.earlier-2.log")));
	EXPECT_EQ("", korvane::test::readFile(file("Application.log")));
}

// The log of a run that has ended is replaced, as is a kept log no run writes any more; what is not a
// regular file at a name to keep a log under is left alone, and a link there is not followed.
TEST_F(RunLogTest, WhatNoRunWritesIsReplacedAndOnlyFilesAreKeptOver)
{
	logs.reserve(4);
	ending(starting());
	EXPECT_TRUE(starting().keptAs.empty());
	EXPECT_FALSE(std::filesystem::exists(file("Application.earlier.log")));

	ASSERT_TRUE(korvane::test::plantNonFile(file("Application.earlier.log"), korvane::test::NonFile::Folder, 0));
	korvane::test::writeFile(file("victim"), "kept");
	std::filesystem::create_symlink(file("victim"), file("Application.earlier-2.log"));
	korvane::test::writeFile(file("Application.earlier-3.log"), "ended long ago");
	RunLog& next = starting();
	EXPECT_EQ("Application.earlier-3.log", next.keptAs);
	EXPECT_EQ("kept", korvane::test::readFile(file("Application.earlier.log/kept")));
	EXPECT_EQ("kept", korvane::test::readFile(file("victim")));
	EXPECT_TRUE(std::filesystem::is_symlink(file("Application.earlier-2.log")));
	EXPECT_EQ("", korvane::test::readFile(file("Application.earlier-3.log")));
}

// Past the sixteenth name: with 20 runs alive in one folder, no start deletes a log a run still
// writes. Each run goes on writing into its own, and learns its name, for what it says on standard error.
TEST_F(RunLogTest, NoLogARunStillWritesIsDeletedWhateverTheNumberOfRuns)
{
	constexpr int Runs = 20;
	logs.reserve(Runs);
	for (int i = 0; i < Runs; ++i)
		write(starting(), "run " + std::to_string(i) + " started\n");
	std::set<std::wstring> names;
	for (int i = 0; i < Runs; ++i)
	{
		SCOPED_TRACE(i);
		write(logs[size_t(i)], "run " + std::to_string(i) + " ends\n");
		const std::wstring name = runLogName(logs[size_t(i)].handle);
		EXPECT_EQ(std::wstring::npos, name.find(L"(deleted)"));
		names.insert(name);
		const std::string path = file(std::string(name.begin(), name.end()));
		EXPECT_EQ("run " + std::to_string(i) + " started\nrun " + std::to_string(i) + " ends\n", korvane::test::readFile(path));
	}
	EXPECT_EQ(size_t(Runs), names.size());
	EXPECT_EQ(L"Application.log", runLogName(logs.back().handle));
	EXPECT_EQ(L"Application.earlier-19.log", runLogName(logs[Runs - 2].handle));
}

// What is not a file at the names to keep a log under is passed over, however many there are; with
// every name taken, a start makes no log rather than delete the one a run still writes.
TEST_F(RunLogTest, ANameThatIsTakenIsPassedOverAndNoneFreeMakesNoLog)
{
	logs.reserve(3);
	write(starting(), "first\n");
	for (int i = 1; i <= 16; ++i)
		std::filesystem::create_directory(file(i == 1 ? std::string("Application.earlier.log") : "Application.earlier-" + std::to_string(i) + ".log"));
	RunLog& second = starting();
	EXPECT_EQ("Application.earlier-17.log", second.keptAs);
	EXPECT_EQ("first\n", korvane::test::readFile(file("Application.earlier-17.log")));
	EXPECT_EQ(L"Application.earlier-17.log", runLogName(logs.front().handle));

	write(second, "second\n");
	logs.push_back(createRunLog(17));
	const RunLog& third = logs.back();
	EXPECT_LT(third.handle, 0);
	EXPECT_TRUE(third.keptAs.empty());
	EXPECT_TRUE(third.earlierKeptItsName);
	EXPECT_EQ("second\n", korvane::test::readFile(file("Application.log")));
	EXPECT_EQ(L"Application.log", runLogName(second.handle));
	EXPECT_EQ(L"Application.log", runLogName(-1));
}


// Any program may lock the game's folder itself (flock(1) keeping one copy of the game running, or
// another user): a start does not wait for it, as starts take their turns at a lock of their own.
TEST_F(RunLogTest, AStartDoesNotWaitForAFolderLockedByAnotherProgram)
{
	// One process, which keeps the lock until it is killed, with no output that outlives the test.
	const std::string command = "touch held && exec sleep 600";
	const char* arguments[] = { "flock", "--exclusive", "--no-fork", ".", "sh", "-c", command.c_str(), nullptr };
	posix_spawn_file_actions_t quiet;
	posix_spawn_file_actions_init(&quiet);
	posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
	pid_t holder = -1;
	const int spawned = ::posix_spawnp(&holder, "flock", &quiet, nullptr, const_cast<char**>(arguments), environ);
	posix_spawn_file_actions_destroy(&quiet);
	ASSERT_EQ(0, spawned);
	const bool held = korvane::test::becomes([&] { return std::filesystem::exists(file("held")); });
	std::future<RunLog> started;
	if (held)
		started = std::async(std::launch::async, [] { return createRunLog(); });
	const bool made = held && started.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
	::kill(holder, SIGKILL);
	::waitpid(holder, nullptr, 0);
	ASSERT_TRUE(held) << "flock did not lock the folder";
	ASSERT_TRUE(made) << "the start waits for the folder's lock";
	logs.push_back(started.get());
	EXPECT_GE(logs.back().handle, 0);
}

// Another run that keeps its turn (stopped in it) holds a start up only so long: the start then makes
// its log all the same. Asked to end while it waits, the start makes none, and leaves the logs as they are.
TEST_F(RunLogTest, AStartWaitsForAnotherRunsTurnOnlySoLong)
{
	const std::string turn = korvane::detail::privateLockPath(".", RunLogName);
	ASSERT_FALSE(turn.empty());
	const int other = korvane::detail::openLockedFile(turn, LOCK_EX | LOCK_NB);
	ASSERT_GE(other, 0);
	logs.reserve(2);
	logs.push_back(createRunLog(KeptLogNames, std::chrono::milliseconds(50)));
	EXPECT_GE(logs.back().handle, 0);

	std::atomic<bool> quit{ false };
	std::future<RunLog> started = std::async(std::launch::async, [&] { return createRunLog(KeptLogNames, std::chrono::hours(1), [&] { return quit.load(); }); });
	EXPECT_EQ(std::future_status::timeout, started.wait_for(std::chrono::milliseconds(20)));
	quit = true;
	const bool made = started.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
	korvane::detail::releaseLockedFile(other, turn);
	ASSERT_TRUE(made) << "the start's wait did not end with the quit";
	logs.push_back(started.get());
	EXPECT_TRUE(logs.back().quitWhileWaiting);
	EXPECT_LT(logs.back().handle, 0);
	EXPECT_TRUE(logs.back().keptAs.empty());
	EXPECT_FALSE(std::filesystem::exists(file("Application.earlier.log")));
	write(logs.front(), "first\n");
	EXPECT_EQ("first\n", korvane::test::readFile(file("Application.log")));
}

}
