/*
 * Checks the system layer against the running Linux system: the OS singleton, the processor count,
 * the user name, conversion between UTF-8 and wide text, and child processes. Facts about the
 * machine are compared with what the C library reports. The wide text holds UTF-16 surrogate pairs
 * although wchar_t has 32 bits here. The process tests get their child from startShell, then wait
 * on it and read its exit code.
 */
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <spawn.h>
#include <string>
#include <sys/sysinfo.h>
#include <unistd.h>

#include "Core/Io/AccessMode.h"
#include "Core/Io/NativeStream.h"
#include "Core/Singleton/SingletonRegistry.h"
#include "Core/System/NativeString.h"
#include "Core/System/OS.h"
#include "Core/System/ProcessWin32.h"

// POSIX leaves this declaration to the program; startShell passes it on so that the child inherits
// the environment.
extern char** environ;

using namespace korvane;

namespace
{

struct NativeCase
{
	const char* native;
	std::wstring wide;
};

}

TEST(SystemTest, OsIsOneRegisteredSingleton)
{
	OS& first = OS::getInstance();
	OS& second = OS::getInstance();
	EXPECT_EQ(&first, &second);

	const auto& entries = SingletonRegistry::getInstance().getEntries();
	EXPECT_EQ(std::count(entries.begin(), entries.end(), static_cast<IRegisteredSingleton*>(&first)), 1);
}

TEST(SystemTest, ProcessorCountIsWhatTheSystemReports)
{
	EXPECT_EQ(OS::getInstance().getCPUCoreCount(), std::max(get_nprocs(), 1));
}

TEST(SystemTest, CurrentUserComesFromTheUserDatabase)
{
	std::wstring user = OS::getInstance().getCurrentUser();
	EXPECT_FALSE(user.empty());
	// A user id may have no record, as in some containers; then only the check for a non-empty
	// name applies.
	if (const passwd* record = getpwuid(geteuid()))
	{
		EXPECT_EQ(user, core::nativeToWide(record->pw_name));
	}
}

TEST(SystemTest, UserNameFallsBackToEnvironmentThenUnavailable)
{
	struct Case
	{
		const char* database;
		const char* environment;
		const wchar_t* expected;
	};
	// Null and empty both count as no name, in either source. The bytes are decoded as UTF-8, so
	// c3 b6 becomes the one character U+00F6.
	const Case cases[] = {
		{ "alice", "bob", L"alice" },
		{ nullptr, "bob", L"bob" },
		{ "", "bob", L"bob" },
		{ nullptr, nullptr, L"Unavailable" },
		{ nullptr, "", L"Unavailable" },
		{ "j\xc3\xb6rn", nullptr, L"j\u00f6rn" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(detail::pickUserName(c.database, c.environment), c.expected);
}

TEST(SystemTest, NativeTextRoundTrips)
{
	// U+FFFF is the last code point that takes one element. U+1F600 less 0x10000 is 0xF600: its
	// upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
	const NativeCase cases[] = {
		{ "", L"" },
		{ "/tmp/plain.txt", L"/tmp/plain.txt" },
		{ "\xc3\xbc", L"\u00fc" },
		{ "\xe2\x82\xac", L"\u20ac" },
		{ "\xef\xbf\xbf", std::wstring(1, wchar_t(0xffff)) },
		{ "a\xf0\x9f\x98\x80z", std::wstring{ L'a', wchar_t(0xd83d), wchar_t(0xde00), L'z' } },
		{ "\xf4\x8f\xbf\xbf", std::wstring{ wchar_t(0xdbff), wchar_t(0xdfff) } },
	};
	for (const NativeCase& c : cases)
	{
		EXPECT_EQ(core::nativeToWide(c.native), c.wide) << c.native;
		EXPECT_EQ(core::wideToNative(c.wide), c.native) << c.native;
	}
}

TEST(SystemTest, MalformedNativeBytesStandForThemselves)
{
	const NativeCase cases[] = {
		{ "\xff", L"\u00ff" },
		{ "\xe2\x82", L"\u00e2\u0082" },          // cut short
		{ "\xc0\xaf", L"\u00c0\u00af" },          // overlong "/"
		{ "\xed\xa0\x80", L"\u00ed\u00a0\u0080" },  // an encoded surrogate
		{ "\xf4\x90\x80\x80", L"\u00f4\u0090\u0080\u0080" },  // past U+10FFFF
		{ "\xc3(", L"\u00c3(" },
	};
	// This goes one way only: 0xFF becomes U+00FF, which would be written back as the two bytes c3
	// bf.
	for (const NativeCase& c : cases)
		EXPECT_EQ(core::nativeToWide(c.native), c.wide);
}

TEST(SystemTest, WideElementAboveFfffIsItsCodePoint)
{
	EXPECT_EQ(core::wideToNative(std::wstring{ L'a', wchar_t(0x1F600), L'b' }), "a\xf0\x9f\x98\x80" "b");
	EXPECT_EQ(core::wideToNative(std::wstring(1, wchar_t(0x10000))), "\xf0\x90\x80\x80");
	EXPECT_EQ(core::wideToNative(std::wstring(1, wchar_t(0x110000))), "\xef\xbf\xbd");
	// The way back gives a surrogate pair, not the single element, so wide text of this form does
	// not round trip.
	EXPECT_EQ(core::nativeToWide(core::wideToNative(std::wstring(1, wchar_t(0x1F600)))),
		(std::wstring{ wchar_t(0xD83D), wchar_t(0xDE00) }));
}

TEST(SystemTest, LoneSurrogatesBecomeReplacementCharacters)
{
	EXPECT_EQ(core::wideToNative(std::wstring{ L'a', wchar_t(0xd800) }), "a\xef\xbf\xbd");
	EXPECT_EQ(core::wideToNative(std::wstring{ wchar_t(0xdc00), L'b' }), "\xef\xbf\xbd" "b");
	// The first half has no partner and is replaced alone; reading goes on at the very next
	// element, which pairs with the third to give U+10000.
	EXPECT_EQ(core::wideToNative(std::wstring{ wchar_t(0xd800), wchar_t(0xd800), wchar_t(0xdc00) }),
		"\xef\xbf\xbd\xf0\x90\x80\x80");
}

namespace
{

// Starts /bin/sh with the script, its standard streams on three fresh pipes.
Ref<ProcessWin32> startShell(const char* script)
{
	int input[2], output[2], error[2];
	// Close-on-exec keeps the child from inheriting this side's ends. If it held the write end of
	// its own input, cat would not see that input end. The copies made by adddup2 below do not
	// carry the flag, so streams 0 to 2 stay open.
	if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0 || pipe2(error, O_CLOEXEC) != 0)
		return nullptr;

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, input[0], 0);
	posix_spawn_file_actions_adddup2(&actions, output[1], 1);
	posix_spawn_file_actions_adddup2(&actions, error[1], 2);

	const char* arguments[] = { "/bin/sh", "-c", script, nullptr };
	pid_t child = -1;
	int result = posix_spawn(&child, "/bin/sh", &actions, nullptr, const_cast<char* const*>(arguments), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (result != 0)
		return nullptr;

	// The streams own the ends this side uses; the process object closes the child's ends.
	ProcessWin32::Pipes pipes;
	pipes.inputRead = input[0];
	pipes.outputWrite = output[1];
	// No stream is made for the error output, so its read end goes to the process object as well.
	pipes.errorRead = error[0];
	pipes.errorWrite = error[1];
	Ref<IStream> inputStream = new NativeStream(input[1], OpenWrite);
	Ref<IStream> outputStream = new NativeStream(output[0], OpenRead);
	return new ProcessWin32(child, pipes, inputStream, outputStream);
}

}

TEST(SystemTest, ProcessWaitEndsWithTheProcessAndGivesItsExitCode)
{
	struct Case
	{
		const char* script;
		int32_t exitCode;
	};
	// A process ended by a signal reports 128 plus the signal's number, as shells do, hence 137
	// for the last case.
	const Case cases[] = {
		{ "exit 0", 0 },
		{ "exit 3", 3 },
		{ "exit 255", 255 },
		{ "kill -9 $$", 128 + 9 },
	};
	for (const Case& c : cases)
	{
		Ref<ProcessWin32> process = startShell(c.script);
		ASSERT_TRUE(process) << c.script;
		EXPECT_TRUE(process->wait(-1)) << c.script;
		// The system gives up an ended child's status only once, so a repeated wait must answer
		// from what the first one learned.
		EXPECT_TRUE(process->wait(0)) << c.script;
		EXPECT_EQ(process->getExitCode(), c.exitCode) << c.script;
	}
}

TEST(SystemTest, ProcessRunsUntilItsInputCloses)
{
	Ref<ProcessWin32> process = startShell("cat; exit 7");
	ASSERT_TRUE(process);

	// cat blocks on its input, so the process cannot have ended yet.
	EXPECT_FALSE(process->wait(0));
	EXPECT_FALSE(process->wait(1));
	// Zero is also the answer while the process runs, so the code means something only after a
	// successful wait.
	EXPECT_EQ(process->getExitCode(), 0);

	const char text[] = "through the pipes";
	IStream* input = process->getInputStream();
	ASSERT_EQ(input->write(text, int32_t(std::strlen(text))), int32_t(std::strlen(text)));
	// Closing the only write end gives cat its end of file; the shell then goes on to exit 7.
	input->close();

	// The child's end of the output pipe stays open here, so read just what was sent.
	char echoed[64] = {};
	const int32_t expected = int32_t(std::strlen(text));
	int32_t received = 0;
	// A pipe may hand over fewer bytes than asked for, so the reads are added up.
	while (received < expected)
	{
		int32_t count = process->getOutputStream()->read(echoed + received, expected - received);
		if (count <= 0)
			break;
		received += count;
	}
	EXPECT_STREQ(echoed, text);

	EXPECT_TRUE(process->wait(-1));
	EXPECT_EQ(process->getExitCode(), 7);
}
