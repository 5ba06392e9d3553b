#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "Common/HeldDisk.h"
#include "Core/FileSystemTestSupport.h"
#include "Core/Io/StoreWriter.h"
#include "Framework/Launch/DisplayWait.h"
#include "Framework/Launch/LongStep.h"
#include "Framework/Launch/TerminateRequest.h"
#include "Platform/Win32/Win32Window.h"

using namespace palisar;

namespace
{

// What the watcher writes to standard error.
const char* const WaitingForTheStep = "Terminate request: the program is starting, changing screens or applying settings; it ends once that is done";
const char* const WaitingForTheDisplay = "Terminate request: the display does not answer; the program ends once it does";
const char* const WaitingForTheStore = "Terminate request: a store is under way; the program ends once it is done";
const char* const EndedByTheWatcher = "Terminate request: the program did not end in time; ending it now";
// And then, for each store it gives up (here the one named "held").
const char* const HeldStoreGivenUp = "Storing \"held\" failed; the program did not end in time; its newest state is lost";

// The exit codes of the child's own end: the quit was posted, or it was not.
constexpr int QuitPosted = 7;
constexpr int NoQuitPosted = 8;

struct Outcome
{
	int status = 0;
	std::string errors;
};

//! What holds the child's main thread.
enum class Hold
{
	Nothing,
	LongStep,
	// A drawing thread inside one call into the display, which the main thread waits on.
	DisplayCall,
	// A drawing thread shown to the watcher, outside any call.
	DrawingThreadIdle,
	// A store handed to the store writer, whose write waits on a disk that answers late.
	Store
};

using korvane::test::HeldDisk;

//! The writing end of a pipe that nobody reads, filled up: a write to it waits for ever; -1 when none can be made.
int fullPipe()
{
	int ends[2];
	if (::pipe2(ends, O_NONBLOCK) != 0)
		return -1;
	const std::string block(4096, 'x');
	while (::write(ends[1], block.data(), block.size()) > 0)
		;
	::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) & ~O_NONBLOCK);
	return ends[1];
}

/*! Runs the body in a child process, as the program's main thread, reading its standard error until it
 * ends. The body may wait on the release descriptor: the test writes to it once standard error shows
 * the line given; with none it never does.
 */
Outcome runInChild(const std::function<void(int release)>& body, const char* releaseAfter)
{
	int errors[2];
	int release[2];
	if (::pipe2(errors, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0)
		return { -1, "no pipes" };
	const pid_t child = ::fork();
	if (child == 0)
	{
		::dup2(errors[1], STDERR_FILENO);
		::close(release[1]);
		body(release[0]);
		::_exit(0);
	}
	::close(errors[1]);
	::close(release[0]);
	Outcome outcome;
	bool released = false;
	// Read until the child has ended and closed its end; the ceiling only stops a hang.
	for (;;)
	{
		pollfd entry{ errors[0], POLLIN, 0 };
		if (::poll(&entry, 1, 120000) != 1)
		{
			// A child silent that long hangs: it is ended, and the test learns it did not end by itself.
			if (child > 0)
			{
				::kill(child, SIGKILL);
				::waitpid(child, nullptr, 0);
			}
			::close(errors[0]);
			::close(release[1]);
			return { -1, outcome.errors + "\nthe child did not end" };
		}
		char buffer[512];
		const ssize_t size = ::read(errors[0], buffer, sizeof(buffer));
		if (size <= 0)
			break;
		outcome.errors.append(buffer, size_t(size));
		if (!released && releaseAfter && outcome.errors.find(releaseAfter) != std::string::npos)
		{
			released = ::write(release[1], "\n", 1) == 1;
		}
	}
	::close(errors[0]);
	::close(release[1]);
	if (child < 0 || ::waitpid(child, &outcome.status, 0) != child)
	{
		if (child > 0)
		{
			::kill(child, SIGKILL);
			::waitpid(child, nullptr, 0);
		}
		return { -1, outcome.errors + "\nthe child did not end" };
	}
	return outcome;
}

/*! A child process as the program's main thread: it makes the watcher with a grace of one second
 * and the given extra time, asks itself to terminate, and holds as told until the test lets it go;
 * then it ends by itself, saying whether the quit was posted. The test lets it go once its standard
 * error shows the line given; with none it never does.
 */
Outcome runChild(Hold hold, int endingGraceSeconds, const char* releaseAfter)
{
	return runInChild(
		[&](int release) {
			const TerminateRequest request(1, endingGraceSeconds);
			// Stepped by a drawing thread on entering and leaving each call: odd inside one.
			std::atomic<uint32_t> displayCallCount{ hold == Hold::DisplayCall ? 1u : 2u };
			if (hold == Hold::DisplayCall || hold == Hold::DrawingThreadIdle)
				watchDisplayCalls(&displayCallCount);
			// A writer of the child's own: the program's, were it made before the fork, has no thread here.
			HeldDisk disk;
			korvane::StoreWriter writer;
			if (hold == Hold::Store)
				writer.store("held", "held.new", {}, nullptr, disk.write());
			{
				std::optional<LongStep> step;
				if (hold == Hold::LongStep)
					step.emplace();
				::kill(::getpid(), SIGTERM);
				char go = 0;
				while (::read(release, &go, 1) < 0)
				{
				}
			}
			disk.answer();
			writer.waitIdle();
			MSG message;
			bool quit = false;
			while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
				quit |= message.message == WM_QUIT;
			::_exit(quit ? QuitPosted : NoQuitPosted);
		},
		releaseAfter);
}

::testing::AssertionResult exitedWith(const Outcome& outcome, int code)
{
	if (WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == code)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "status " << outcome.status << ", not exit code " << code << "; stderr:\n" << outcome.errors;
}

bool says(const Outcome& outcome, const char* line)
{
	return outcome.errors.find(line) != std::string::npos;
}

}

// A request while the main thread is in a long step (the start, a screen being made, settings
// being applied) or waits on a display that answers late, or while a store handed to the store
// writer is under way, gets more time when the grace ends: the step or the store completes and the
// program ends by itself, with the quit still posted for its loop to take.
TEST(TerminateRequestTest, ALongStepOrALateDisplayGetsMoreTimeAndTheProgramEndsByItself)
{
	struct Case
	{
		const char* what;
		Hold hold;
		const char* waiting;
	};
	const Case cases[] = {
		{ "a long step", Hold::LongStep, WaitingForTheStep },
		{ "a late display", Hold::DisplayCall, WaitingForTheDisplay },
		{ "a store on a late disk", Hold::Store, WaitingForTheStore },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		const Outcome outcome = runChild(c.hold, 120, c.waiting);
		EXPECT_TRUE(exitedWith(outcome, QuitPosted));
		EXPECT_TRUE(says(outcome, c.waiting)) << outcome.errors;
		EXPECT_FALSE(says(outcome, EndedByTheWatcher)) << outcome.errors;
	}
}

// The extra time is given once: a step that never ends is ended with the process, with 0. A main
// thread held otherwise (the drawing thread not in the display) has the grace alone.
TEST(TerminateRequestTest, AStepThatNeverEndsAndAHeldMainThreadAreEndedWithZero)
{
	struct Case
	{
		const char* what;
		Hold hold;
		const char* waiting;
	};
	const Case cases[] = {
		{ "a long step that never ends", Hold::LongStep, WaitingForTheStep },
		{ "a display that never answers", Hold::DisplayCall, WaitingForTheDisplay },
		{ "a disk that never answers", Hold::Store, WaitingForTheStore },
		{ "nothing", Hold::Nothing, nullptr },
		{ "a drawing thread outside the display", Hold::DrawingThreadIdle, nullptr },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		const Outcome outcome = runChild(c.hold, 1, nullptr);
		EXPECT_TRUE(exitedWith(outcome, 0));
		if (c.waiting)
		{
			EXPECT_TRUE(says(outcome, c.waiting)) << outcome.errors;
		}
		EXPECT_FALSE(says(outcome, WaitingForTheStep) && c.hold != Hold::LongStep) << outcome.errors;
		EXPECT_FALSE(says(outcome, WaitingForTheDisplay) && c.hold != Hold::DisplayCall) << outcome.errors;
		EXPECT_FALSE(says(outcome, WaitingForTheStore) && c.hold != Hold::Store) << outcome.errors;
		EXPECT_TRUE(says(outcome, EndedByTheWatcher)) << outcome.errors;
	}
}

// When the watcher ends the process, standard error and the log file name each file whose store is
// given up, here one on a disk that never answers: after a request's grace and the extra time a store
// under way gets, and after the time an end that no request started has (the update loop ended by
// itself, as by the menu's quit), which is a request's at the most. The log's line is written beside
// the lines the log already holds.
TEST(TerminateRequestTest, TheWatcherNamesEachStoreItGivesUpInTheLogAndOnStandardError)
{
	struct Case
	{
		const char* what;
		bool request;
		//! The log is a pipe nobody reads, full: its writes never come back.
		bool logHangs;
	};
	const Case cases[] = {
		{ "a request", true, false },
		{ "an end no request started", false, false },
		{ "a request, with a log that does not take the lines", true, true },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		korvane::test::TempFolder folder;
		ASSERT_TRUE(folder.valid());
		const std::string logFile = folder.native("Application.log");
		const Outcome outcome = runInChild(
			[&](int) {
				const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
				const std::string earlier = "A line of the log\r\n";
				if (log < 0 || ::write(log, earlier.data(), earlier.size()) != ssize_t(earlier.size()))
					::_exit(NoQuitPosted);
				// The disk never answers, and the watcher asks this writer what it gives up.
				HeldDisk disk;
				korvane::StoreWriter writer;
				const TerminateRequest request(1, 1, &writer);
				TerminateRequest::setLogFile(c.logHangs ? fullPipe() : log);
				writer.store("held", "held.new", {}, nullptr, disk.write());
				if (c.request)
					::kill(::getpid(), SIGTERM);
				else
					TerminateRequest::watchEnd(true);
				// The main thread never comes back.
				for (;;)
					::pause();
			},
			nullptr);
		EXPECT_TRUE(exitedWith(outcome, 0));
		EXPECT_TRUE(says(outcome, EndedByTheWatcher)) << outcome.errors;
		EXPECT_TRUE(says(outcome, HeldStoreGivenUp)) << outcome.errors;
		EXPECT_EQ(c.request, says(outcome, WaitingForTheStore)) << outcome.errors;
		const std::string logged = c.logHangs ? std::string() : std::string(EndedByTheWatcher) + "\r\n" + HeldStoreGivenUp + "\r\n";
		EXPECT_EQ(std::string("A line of the log\r\n") + logged, korvane::test::readFile(logFile));
	}
}
