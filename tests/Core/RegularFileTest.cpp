#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Core/FileSystemTestSupport.h"
#include "Core/Io/RegularFile.h"

using namespace korvane;
using korvane::test::NonFile;
using korvane::test::NonFiles;
using korvane::test::TempFolder;
using korvane::test::writeFile;

namespace
{

constexpr size_t Bound = 64;

std::string text(const std::vector<uint8_t>& bytes)
{
	return std::string(bytes.begin(), bytes.end());
}

}

TEST(RegularFileTest, RegularFilesUpToTheBoundAreReadWhole)
{
	TempFolder folder;
	ASSERT_TRUE(folder.valid());
	const std::string full(Bound, 'x');
	writeFile(folder.native("full"), full);
	writeFile(folder.native("empty"), "");
	std::filesystem::create_symlink(folder.native("full"), folder.native("link"));

	std::vector<uint8_t> bytes{ 1, 2, 3 };
	EXPECT_EQ(RegularFileRead::Read, readRegularFile(folder.native("full"), Bound, bytes));
	EXPECT_EQ(full, text(bytes));
	EXPECT_EQ(RegularFileRead::Read, readRegularFile(folder.native("empty"), Bound, bytes));
	EXPECT_TRUE(bytes.empty());
	// A link to a regular file is that file.
	EXPECT_EQ(RegularFileRead::Read, readRegularFile(folder.native("link"), Bound, bytes));
	EXPECT_EQ(full, text(bytes));

	uint64_t size = 0;
	EXPECT_EQ(RegularFileRead::Read, examineRegularFile(folder.native("link"), Bound, size));
	EXPECT_EQ(uint64_t(Bound), size);

	EXPECT_EQ(RegularFileRead::Missing, readRegularFile(folder.native("missing"), Bound, bytes));
	EXPECT_EQ(RegularFileRead::Missing, readRegularFile(folder.native("full/below"), Bound, bytes));
	std::filesystem::create_symlink(folder.native("nowhere"), folder.native("dangling"));
	EXPECT_EQ(RegularFileRead::Missing, readRegularFile(folder.native("dangling"), Bound, bytes));
}

// Nothing but a regular file within the bound is read, and nothing else holds the reader: a pipe
// without a writer would block an ordinary open for ever, /dev/zero never ends.
TEST(RegularFileTest, WhatIsNoRegularFileOrPastTheBoundIsRefusedWithoutWaiting)
{
	TempFolder folder;
	ASSERT_TRUE(folder.valid());
	for (const auto& c : NonFiles)
	{
		SCOPED_TRACE(c.what);
		const std::string name = folder.native("planted");
		ASSERT_TRUE(korvane::test::plantNonFile(name, c.kind, Bound));
		const RegularFileRead expected = c.kind == NonFile::PastTheBound ? RegularFileRead::TooLarge : RegularFileRead::NotRegular;

		std::vector<uint8_t> bytes{ 1 };
		EXPECT_EQ(expected, readRegularFile(name, Bound, bytes));
		EXPECT_TRUE(bytes.empty());
		uint64_t size = 1;
		EXPECT_EQ(expected, examineRegularFile(name, Bound, size));
		EXPECT_EQ(0u, size);
		korvane::test::removeNonFile(name);
	}

	EXPECT_EQ(L"not a regular file", describeRefusal(RegularFileRead::NotRegular, Bound));
	EXPECT_EQ(L"larger than 64 bytes", describeRefusal(RegularFileRead::TooLarge, Bound));
}

// What stands at the path may change between the look and the read. With a regular file and a pipe
// swapping places all the while, every read gives the file's whole bytes or a refusal, and the
// pipe is never opened: a device in its place would not be either.
TEST(RegularFileTest, WhatIsSwappedInForTheFileExaminedIsNeverOpened)
{
	if (!std::filesystem::exists("/proc/self/fd"))
		GTEST_SKIP() << "without /proc the reader opens the path again, and a device swapped in is opened before it is refused";
	TempFolder folder;
	ASSERT_TRUE(folder.valid());
	const std::string file = folder.native("file");
	const std::string pipe = folder.native("pipe");
	writeFile(file, "the file's bytes");
	ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
	const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	ASSERT_GE(opens, 0);
	ASSERT_GE(::inotify_add_watch(opens, pipe.c_str(), IN_OPEN), 0);
	char events[4096];
	const int probe = ::open(pipe.c_str(), O_PATH | O_CLOEXEC);
	ASSERT_GE(probe, 0);
	::close(probe);
	if (::read(opens, events, sizeof(events)) > 0)
	{
		::close(opens);
		GTEST_SKIP() << "this kernel reports path handles as opens";
	}
	if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, pipe.c_str(), RENAME_EXCHANGE) != 0)
	{
		::close(opens);
		GTEST_SKIP() << "this file system cannot swap two names";
	}

	std::atomic<bool> done{ false };
	std::thread swapper([&] {
		while (!done.load())
			::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, pipe.c_str(), RENAME_EXCHANGE);
	});
	// At least a few thousand reads, and on until both a read and a refusal were seen.
	int64_t read = 0;
	int64_t refused = 0;
	for (int64_t i = 0; i < 2000000 && (i < 5000 || read == 0 || refused == 0); ++i)
	{
		std::vector<uint8_t> bytes;
		const RegularFileRead result = readRegularFile(file, Bound, bytes);
		if (result == RegularFileRead::Read && text(bytes) == "the file's bytes")
			++read;
		else if (result == RegularFileRead::NotRegular && bytes.empty())
			++refused;
		else
		{
			ADD_FAILURE() << "read " << int(result) << ", \"" << text(bytes) << "\"";
			break;
		}
	}
	done = true;
	swapper.join();
	EXPECT_GT(read, 0);
	EXPECT_GT(refused, 0);
	errno = 0;
	EXPECT_EQ(-1, ::read(opens, events, sizeof(events))) << "the pipe was opened";
	EXPECT_EQ(EAGAIN, errno);
	::close(opens);
}
