#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>

#include "Common/LogCapture.h"
#include "Core/FileReplacementTestSupport.h"
#include "Core/Io/FileReplacement.h"
#include "Core/System/NativeString.h"

using namespace korvane;
using korvane::test::readFile;
using korvane::test::TempFolder;
using korvane::test::writeFile;

namespace
{

// Allocations of this thread that succeed before one throws; negative: none throws.
thread_local int64_t t_allocationsBeforeFailure = -1;

//! Makes one allocation of this thread throw, the first past `count`, while it lives.
class FailingAllocation
{
public:
	explicit FailingAllocation(int64_t count) { t_allocationsBeforeFailure = count; }

	~FailingAllocation() { t_allocationsBeforeFailure = -1; }

	FailingAllocation(const FailingAllocation&) = delete;
	FailingAllocation& operator=(const FailingAllocation&) = delete;
};

std::atomic<int> s_newFileRefusal{ 0 };

size_t openDescriptors()
{
	size_t count = 0;
	for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
		++count;
	return count;
}

}

// Every plain allocation of the program comes here; the next definition (the library's, or the
// sanitizer's) makes it, so its deletes stay as they were.
void* operator new(std::size_t size)
{
	if (t_allocationsBeforeFailure == 0)
	{
		t_allocationsBeforeFailure = -1;
		throw std::bad_alloc();
	}
	if (t_allocationsBeforeFailure > 0)
		--t_allocationsBeforeFailure;
	static void* (*const next)(std::size_t) = reinterpret_cast<void* (*)(std::size_t)>(::dlsym(RTLD_NEXT, "_Znwm"));
	return next(size);
}

void korvane::test::refuseNewFiles(int error)
{
	s_newFileRefusal.store(error);
}

// This program's calls to open come here (the test's link wraps them), so that a disk that refuses
// new files can be had without one: chmod refuses nothing to root, and a test has no file system to mount.
extern "C" int __real_open(const char* path, int flags, ...);

extern "C" int __wrap_open(const char* path, int flags, ...)
{
	mode_t mode = 0;
	if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)
	{
		va_list arguments;
		va_start(arguments, flags);
		mode = mode_t(va_arg(arguments, unsigned int));
		va_end(arguments);
	}
	const int refusal = s_newFileRefusal.load();
	if (refusal != 0 && (flags & O_CREAT) != 0 && std::strstr(path, "/refused"))
	{
		errno = refusal;
		return -1;
	}
	return __real_open(path, flags, mode);
}

namespace
{

using korvane::test::FileReplacementTest;

// Neither a link at the target nor one planted at the new file's name is written through: the
// link's destination keeps its bytes and the target becomes a file of its own.
TEST_F(FileReplacementTest, LinksAreReplacedNeverWrittenThrough)
{
	struct Case
	{
		const char* what;
		const char* linkName;
		const char* destination;
	};
	const Case cases[] = {
		{ "target linked to another file", "target", "shared" },
		{ "new file's name linked to another file", "target.new", "shared" },
		{ "new file's name linked to nothing", "target.new", "planted" },
		{ "target linked to nothing", "target", "planted" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		std::filesystem::remove(folder.native("target"));
		std::filesystem::remove(folder.native("target.new"));
		std::filesystem::create_symlink(folder.native(c.destination), folder.native(c.linkName));

		ASSERT_TRUE(replaceFile(folder.native("target"), "written", 7));
		EXPECT_EQ("written", readFile(folder.native("target")));
		EXPECT_FALSE(std::filesystem::is_symlink(folder.native("target")));
		EXPECT_EQ("shared", readFile(folder.native("shared")));
		EXPECT_FALSE(std::filesystem::exists(folder.native("planted")));
		expectEntries({ "shared", "target" });
	}
}

TEST_F(FileReplacementTest, StaleNewFileIsReplacedAndAFailedWriteKeepsTheTarget)
{
	writeFile(folder.native("target"), "old");
	writeFile(folder.native("target.new"), "left by a process that died writing it, and longer");
	ASSERT_TRUE(replaceFile(folder.native("target"), "new", 3));
	EXPECT_EQ("new", readFile(folder.native("target")));
	expectEntries({ "shared", "target" });

	// Dropped before commit: the target stays, the new file goes.
	{
		FileReplacement replacement(folder.native("target"), folder.native(".pending"));
		ASSERT_TRUE(replacement.valid());
		EXPECT_TRUE(replacement.write("other", 5));
	}
	EXPECT_EQ("new", readFile(folder.native("target")));
	expectEntries({ "shared", "target" });

	// A folder in the target's place: the rename fails and the new file goes.
	std::filesystem::create_directory(folder.native("folder"));
	EXPECT_FALSE(replaceFile(folder.native("folder"), "lost", 4));
	EXPECT_TRUE(std::filesystem::is_directory(folder.native("folder")));
	expectEntries({ "shared", "target", "folder" });
}

// A folder planted at the new file's name is never removed or emptied, and holds no write back: the
// new file takes the next free name, once said on the log.
TEST_F(FileReplacementTest, AFolderAtTheNewFilesNameStaysAndTheNextNameIsTaken)
{
	writeFile(folder.native("target"), "old");
	ASSERT_TRUE(korvane::test::plantNonFile(folder.native("target.new"), korvane::test::NonFile::Folder, 0));
	{
		korvane::test::LogCapture warnings(log::warning);
		ASSERT_TRUE(replaceFile(folder.native("target"), "new", 3));
		ASSERT_TRUE(replaceFile(folder.native("target"), "newer", 5));
		ASSERT_EQ(1u, warnings.lines().size());
		EXPECT_NE(std::wstring::npos, warnings.lines()[0].find(L"a folder stands at \"" + folder.wide("target.new") + L"\" and is left alone, the new file is \"" +
			folder.wide("target.new-2") + L"\""));
	}
	EXPECT_EQ("newer", readFile(folder.native("target")));
	EXPECT_EQ("kept", readFile(folder.native("target.new/kept")));
	expectEntries({ "shared", "target", "target.new" });

	// A stale file at the next name goes as the one at the first name does; a folder there too moves on again.
	writeFile(folder.native("target.new-2"), "left by a process that died writing it");
	ASSERT_TRUE(replaceFile(folder.native("target"), "again", 5));
	EXPECT_EQ("again", readFile(folder.native("target")));
	expectEntries({ "shared", "target", "target.new" });
	std::filesystem::create_directory(folder.native("target.new-2"));
	{
		FileReplacement replacement(folder.native("target"), folder.native("target.new"));
		EXPECT_EQ(folder.native("target.new-3"), replacement.getTemporaryPath());
		ASSERT_TRUE(replacement.write("third", 5) && replacement.commit(false));
	}
	EXPECT_EQ("third", readFile(folder.native("target")));

	// Folders at every name: nothing is written, the target stays, and the log says why.
	for (int i = 3; i <= 16; ++i)
		std::filesystem::create_directory(folder.native("target.new-" + std::to_string(i)));
	korvane::test::LogCapture errors;
	EXPECT_FALSE(replaceFile(folder.native("target"), "lost", 4));
	EXPECT_EQ("third", readFile(folder.native("target")));
	ASSERT_EQ(1u, errors.lines().size());
	EXPECT_NE(std::wstring::npos, errors.lines()[0].find(L"Writing \"" + folder.wide("target") + L"\" failed; a folder stands at")) << errors.lines()[0];
}

// A replacement counts as a store under way for as long as it exists, committed or not.
TEST_F(FileReplacementTest, AReplacementIsAStoreUnderWayUntilItEnds)
{
	const int32_t before = storesUnderway();
	{
		FileReplacement first(folder.native("a"), folder.native("a.new"));
		EXPECT_EQ(before + 1, storesUnderway());
		{
			FileReplacement second(folder.native("b"), folder.native("b.new"));
			EXPECT_EQ(before + 2, storesUnderway());
			EXPECT_TRUE(second.commit(false));
			EXPECT_EQ(before + 2, storesUnderway());
		}
		EXPECT_EQ(before + 1, storesUnderway());
	}
	EXPECT_EQ(before, storesUnderway());
}

// A replacement whose making runs out of memory at any allocation (its names, the next name taken
// for a folder at the first, the log line that says so) throws as one that was never made: it
// counts no longer as a store under way, and leaves no new file and no descriptor behind.
TEST_F(FileReplacementTest, AReplacementThatThrowsWhileMadeIsNoLongerAStoreUnderWay)
{
	const int32_t before = storesUnderway();
	int64_t failures = 0;
	for (int64_t count = 0;; ++count)
	{
		ASSERT_LT(count, 10000) << "no making of a replacement takes that many allocations";
		// Names of their own, so that the folder at the first name is news on the log each time.
		const std::string name = "target" + std::to_string(count);
		ASSERT_TRUE(korvane::test::plantNonFile(folder.native(name + ".new"), korvane::test::NonFile::Folder, 0));
		const size_t descriptors = openDescriptors();
		korvane::test::LogCapture warnings(log::warning);
		std::optional<FileReplacement> replacement;
		try
		{
			FailingAllocation failing(count);
			replacement.emplace(folder.native(name), folder.native(name + ".new"));
		}
		catch (const std::bad_alloc&)
		{
		}
		if (replacement)
		{
			EXPECT_TRUE(replacement->valid());
			EXPECT_EQ(before + 1, storesUnderway());
			replacement.reset();
			break;
		}
		SCOPED_TRACE("allocation " + std::to_string(count + 1) + " failed");
		++failures;
		// A line cut short by the failure is ended here, not run into the next one on this thread.
		log::warning << Endl;
		EXPECT_EQ(before, storesUnderway());
		EXPECT_EQ(descriptors, openDescriptors());
		EXPECT_FALSE(korvane::test::nativeExists(folder.native(name + ".new-2")));
		EXPECT_EQ("kept", readFile(folder.native(name + ".new/kept")));
	}
	// The paths, the next name and the log line each allocate.
	EXPECT_GT(failures, 4);
	EXPECT_EQ(before, storesUnderway());
}

TEST_F(FileReplacementTest, NewFileReplacesWhateverIsAtItsName)
{
	std::filesystem::create_symlink(folder.native("shared"), folder.native("log"));
	const int handle = createNewFile(folder.native("log"));
	ASSERT_GE(handle, 0);
	EXPECT_EQ(3, ::write(handle, "log", 3));
	::close(handle);
	EXPECT_EQ("log", readFile(folder.native("log")));
	EXPECT_EQ("shared", readFile(folder.native("shared")));

	std::filesystem::create_directory(folder.native("folder"));
	EXPECT_LT(createNewFile(folder.native("folder")), 0);
}

// A new file the system refuses to make, on a read-only disk or in a folder the player may not
// write, leaves the system's reason in errno, also after a folder at the first name sent the
// replacement on to the next one.
TEST_F(FileReplacementTest, ARefusedNewFileLeavesTheSystemsReason)
{
	ASSERT_TRUE(korvane::test::plantNonFile(folder.native("refused-behind.new"), korvane::test::NonFile::Folder, 0));
	for (const int error : { EROFS, EACCES })
	{
		for (const char* name : { "refused", "refused-behind" })
		{
			SCOPED_TRACE(std::string(name) + ", " + std::strerror(error));
			korvane::test::refuseNewFiles(error);
			korvane::test::LogCapture errors;
			errno = 0;
			FileReplacement replacement(folder.native(name), folder.native(std::string(name) + ".new"));
			EXPECT_FALSE(replacement.valid());
			EXPECT_EQ(error, errno);
			korvane::test::refuseNewFiles(0);
		}
	}
	expectEntries({ "shared", "refused-behind.new" });
}

TEST_F(FileReplacementTest, NewFileNamesAreTheOneGivenAndTheNumberedOnesAfterIt)
{
	struct Case
	{
		const char* name;
		bool isNew;
	};
	const Case cases[] = {
		{ "account.txt.new", true },
		{ "account.txt.new-2", true },
		{ "account.txt.new-16", true },
		{ "account.txt.new-1", false },
		{ "account.txt.new-17", false },
		{ "account.txt.new-02", false },
		{ "account.txt.new-", false },
		{ "account.txt.newer", false },
		{ "account.txt", false },
		{ "other.txt.new", false },
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.isNew, isNewFileName(c.name, "account.txt.new")) << c.name;
}

}
