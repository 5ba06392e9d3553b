#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "Core/EnvironmentTestSupport.h"
#include "Core/FileSystemTestSupport.h"
#include "Core/Guid.h"
#include "Core/System/FileLock.h"
#include "Core/System/NativeString.h"
#include "Core/System/Mutex.h"
#include "Core/System/SharedMemoryNames.h"
#include "Core/System/SharedMemoryWin32.h"

namespace korvane
{
namespace
{

using test::ScopedEnvironment;
using test::TempFolder;

Guid uniqueGuid()
{
	Guid guid;
	guid.create();
	return guid;
}

// The folder of the user's named locks is the same whatever $XDG_RUNTIME_DIR and $TMPDIR say, and it
// is the user's own and private.
TEST(FileLockTest, TheLockFolderIsTheUsersWhateverTheEnvironment)
{
	TempFolder folder;
	ASSERT_TRUE(folder.valid());
	const std::string runtime = folder.native("runtime");
	const std::string temporary = folder.native("temporary");
	std::filesystem::create_directory(runtime);
	std::filesystem::create_directory(temporary);

	const std::string usual = detail::lockFolder();
	ASSERT_FALSE(usual.empty());
	struct stat info;
	ASSERT_EQ(0, ::lstat(usual.c_str(), &info));
	EXPECT_TRUE(S_ISDIR(info.st_mode));
	EXPECT_EQ(::getuid(), info.st_uid);
	EXPECT_EQ(0700u, info.st_mode & 0777u);

	struct Case
	{
		const char* what;
		const char* runtime;
		const char* temporary;
	};
	const Case cases[] = {
		{ "another runtime folder", runtime.c_str(), nullptr },
		{ "another temporary folder", nullptr, temporary.c_str() },
		{ "both", runtime.c_str(), temporary.c_str() },
		{ "neither", nullptr, nullptr },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		const ScopedEnvironment environment{ { "XDG_RUNTIME_DIR", c.runtime }, { "TMPDIR", c.temporary } };
		EXPECT_EQ(usual, detail::lockFolder());
	}
}

// A mutex and a shared block named alike are shared by a process started with another $XDG_RUNTIME_DIR
// and $TMPDIR: it finds the mutex held and the block made, and their locks with them.
TEST(FileLockTest, ProcessesWhoseEnvironmentsDifferShareNamedLocks)
{
	TempFolder folder;
	ASSERT_TRUE(folder.valid());
	std::filesystem::create_directory(folder.native("first"));
	std::filesystem::create_directory(folder.native("second"));
	const Guid guid = uniqueGuid();
	const std::wstring blockName = L"/test/environments/" + uniqueGuid().format();

	const ScopedEnvironment first{ { "XDG_RUNTIME_DIR", folder.native("first").c_str() }, { "TMPDIR", folder.native("first").c_str() } };
	Mutex mutex(guid);
	ASSERT_TRUE(mutex.wait(0));
	Ref<SharedMemoryWin32> block = new SharedMemoryWin32();
	ASSERT_TRUE(block->create(blockName, 64));
	EXPECT_TRUE(block->wasCreated());

	int pipes[2];
	ASSERT_EQ(0, ::pipe(pipes));
	const pid_t pid = ::fork();
	ASSERT_GE(pid, 0);
	if (pid == 0)
	{
		::close(pipes[0]);
		::setenv("XDG_RUNTIME_DIR", folder.native("second").c_str(), 1);
		::setenv("TMPDIR", folder.native("second").c_str(), 1);
		Mutex other(guid);
		Ref<SharedMemoryWin32> joined = new SharedMemoryWin32();
		const char answers[] = { other.existed() ? 'y' : 'n', other.wait(0) ? 'n' : 'y', joined->create(blockName, 64) && !joined->wasCreated() ? 'y' : 'n' };
		::_exit(::write(pipes[1], answers, sizeof(answers)) == ssize_t(sizeof(answers)) ? 0 : 2);
	}
	::close(pipes[1]);
	char answers[3] = {};
	size_t got = 0;
	pollfd entry{ pipes[0], POLLIN, 0 };
	while (got < sizeof(answers) && ::poll(&entry, 1, 60000) == 1)
	{
		const ssize_t count = ::read(pipes[0], answers + got, sizeof(answers) - got);
		if (count <= 0)
			break;
		got += size_t(count);
	}
	::close(pipes[0]);
	int status = 0;
	::waitpid(pid, &status, 0);
	mutex.release();
	ASSERT_EQ(sizeof(answers), got);
	EXPECT_EQ('y', answers[0]) << "the other process did not find the mutex";
	EXPECT_EQ('y', answers[1]) << "the other process took the mutex this one holds";
	EXPECT_EQ('y', answers[2]) << "the other process made a block of its own";
}

// A lock file is the file at its place, whichever path leads there; it is made private to the user,
// never through a link planted at its name, and goes with the lock.
TEST(FileLockTest, ALockIsTheFileAtItsPlace)
{
	TempFolder folder;
	ASSERT_TRUE(folder.valid());
	std::filesystem::create_directory(folder.native("game"));
	std::filesystem::create_directory_symlink(folder.native("game"), folder.native("linked"));

	FileLock first(folder.native("game/files.lock"));
	ASSERT_TRUE(first.tryTake());
	struct stat info;
	ASSERT_EQ(0, ::lstat(first.path().c_str(), &info));
	EXPECT_EQ(0600u, info.st_mode & 0777u);

	struct Case
	{
		const char* what;
		std::string path;
		bool same;
	};
	const Case cases[] = {
		{ "the same path", folder.native("game/files.lock"), true },
		{ "through a link to the folder", folder.native("linked/files.lock"), true },
		{ "through a folder and back", folder.native("game/../game/./files.lock"), true },
		{ "another name", folder.native("game/other.lock"), false },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		FileLock other(c.path);
		EXPECT_EQ(!c.same, other.tryTake());
		EXPECT_EQ(c.same, other.heldElsewhere());
	}
	first.release();
	EXPECT_FALSE(std::filesystem::exists(folder.native("game/files.lock")));
	EXPECT_FALSE(std::filesystem::exists(first.ownPath()));
}

/*! What stands at a lock's place that is no lock file of the user's (a link, a pipe, a folder, a file
 * of another user) is passed over, never followed, emptied or taken for a holder: the user's own lock
 * guards the files alone, and another process naming the folder through a link still meets it there.
 */
class PlacePassedOverTest : public ::testing::TestWithParam<test::NonFileCase>
{
};

TEST_P(PlacePassedOverTest, TheUsersOwnLockGuardsTheFiles)
{
	TempFolder folder;
	ASSERT_TRUE(folder.valid());
	std::filesystem::create_directory(folder.native("game"));
	std::filesystem::create_directory_symlink(folder.native("game"), folder.native("linked"));
	const std::string place = folder.native("game/files.lock");
	ASSERT_TRUE(test::plantNonFile(place, GetParam().kind, 0));

	FileLock first(place);
	ASSERT_TRUE(first.tryTake());
	EXPECT_FALSE(first.passedOver().empty());
	EXPECT_NE(std::wstring::npos, first.passedOver().find(L"stands at")) << core::wideToNative(first.passedOver());
	FileLock other(folder.native("linked/files.lock"));
	EXPECT_FALSE(other.tryTake());
	EXPECT_TRUE(other.heldElsewhere());
	EXPECT_FALSE(other.unavailable());
	first.release();
	EXPECT_TRUE(other.tryTake());
	other.release();

	// Left as it was: a folder with what it holds, a link, a pipe.
	std::error_code error;
	EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(place, error)));
	if (GetParam().kind == test::NonFile::Folder)
	{
		EXPECT_EQ("kept", test::readFile(place + "/kept"));
	}
}

const test::NonFileCase PlantedAtALock[] = {
	{ test::NonFile::LinkToDevZero, "a link to /dev/zero" },
	{ test::NonFile::Pipe, "a pipe" },
	{ test::NonFile::LinkToPipe, "a link to a pipe" },
	{ test::NonFile::Folder, "a folder" },
};

INSTANTIATE_TEST_SUITE_P(Planted, PlacePassedOverTest, ::testing::ValuesIn(PlantedAtALock), [](const ::testing::TestParamInfo<test::NonFileCase>& info) {
	std::string name;
	for (const char c : std::string(info.param.what))
		name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
	return name;
});

// A link to a file, dangling or not, is never followed: the file it points to is neither made nor
// changed. A lock file another user owns (as in a shared folder with the sticky bit, where the player
// cannot remove it) is passed over too, where this user can make one to try.
TEST(FileLockTest, LinksAndOtherUsersFilesAtTheLocksPlaceArePassedOver)
{
	TempFolder folder;
	ASSERT_TRUE(folder.valid());
	std::filesystem::create_directory(folder.native("game"));
	test::writeFile(folder.native("victim"), "kept");
	std::filesystem::create_symlink(folder.native("victim"), folder.native("game/linked.lock"));
	std::filesystem::create_symlink(folder.native("missing"), folder.native("game/dangling.lock"));
	std::vector<std::string> places = { "game/linked.lock", "game/dangling.lock" };
	test::writeFile(folder.native("game/others.lock"), "");
	if (::chown(folder.native("game/others.lock").c_str(), 65534, 65534) == 0)
		places.push_back("game/others.lock");
	for (const std::string& name : places)
	{
		SCOPED_TRACE(name);
		FileLock planted(folder.native(name));
		EXPECT_TRUE(planted.tryTake());
		EXPECT_FALSE(planted.passedOver().empty());
		FileLock second(folder.native(name));
		EXPECT_FALSE(second.tryTake());
		EXPECT_TRUE(second.heldElsewhere());
	}
	EXPECT_EQ("kept", test::readFile(folder.native("victim")));
	EXPECT_FALSE(std::filesystem::exists(folder.native("missing")));
	EXPECT_TRUE(std::filesystem::is_symlink(folder.native("game/linked.lock")));
}

}
}
