/*
 * Runs the FileSystem singleton against real files: how a path finds its volume, how it is made
 * absolute, and how searching, copying, moving and making folders turn out. Each test gets a fresh
 * temporary folder from the fixture, but the singleton is shared by them, so the tests that mount
 * a volume give it a name of its own. Results are checked on the disk itself, through the test
 * helpers, and often against the lines a LogCapture caught, so what is logged on failure is part
 * of the tested behaviour.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Common/LogCapture.h"
#include "Core/Io/FileSystem.h"
#include "Core/Io/NativeVolume.h"
#include "Core/FileSystemTestSupport.h"

using namespace korvane;
using korvane::test::LogCapture;
using korvane::test::TempFolder;
using korvane::test::nativeExists;
using korvane::test::readFile;
using korvane::test::writeFile;

namespace
{

// Asks the system directly, so the volume's own idea of the current directory can be checked
// against it; empty if getcwd fails.
std::wstring processDirectory()
{
	std::vector<char> buffer(PATH_MAX + 1);
	return ::getcwd(buffer.data(), buffer.size()) ? core::nativeToWide(buffer.data()) : std::wstring();
}

ino_t inodeOf(const std::string& name)
{
	// Zeroed because the result of stat is not looked at: a name that cannot be read gives 0, not
	// an indeterminate number.
	struct stat info{};
	::stat(name.c_str(), &info);
	return info.st_ino;
}

class FileSystemTest : public testing::Test
{
protected:
	// A fatal failure here keeps the test body from running, so no test works on a folder that
	// could not be made.
	void SetUp() override { ASSERT_TRUE(folder.valid()); }

	FileSystem& fileSystem = FileSystem::getInstance();
	TempFolder folder;
};

TEST_F(FileSystemTest, OneNativeVolumeForTheWholeTree)
{
	EXPECT_EQ(&FileSystem::getInstance(), &fileSystem);

	Ref<IVolume> current = fileSystem.getVolume(Path(L"relative/x"));
	ASSERT_TRUE(current);
	EXPECT_TRUE(checkedCast<NativeVolume>(current.ptr()));
	EXPECT_EQ(current->getCurrentDirectory().getPathName(), processDirectory());

	// Absolute paths and every drive letter reach the same tree.
	LogCapture errors;
	// Upper or lower case letter, slash or backslash, or nothing after the colon: each gives the
	// very volume that the relative path gave.
	for (const wchar_t* text : { L"/a/b", L"c:/x", L"Q:\\x", L"z:" })
		EXPECT_EQ(fileSystem.getVolume(Path(text)), current) << core::wideToNative(text);
	EXPECT_TRUE(errors.lines().empty());
}

TEST_F(FileSystemTest, UnmountedVolumeFailsWithOneLine)
{
	const Path path(L"NoSuch:/x");
	RefArray<File> files;
	// One entry put in beforehand: a failed find must return 0 and leave the array at this size,
	// neither emptied nor added to.
	files.push_back(new File());

	struct Case
	{
		const char* name;
		// True when the call failed in the way expected of it, so the loop can treat calls with
		// different result types alike.
		std::function<bool()> fails;
	};
	const Case cases[] = {
		{ "getVolume", [&] { return !fileSystem.getVolume(path); } },
		{ "open", [&] { return !fileSystem.open(path, OpenRead); } },
		{ "exist", [&] { return !fileSystem.exist(path); } },
		{ "remove", [&] { return !fileSystem.remove(path); } },
		{ "makeDirectory", [&] { return !fileSystem.makeDirectory(path); } },
		{ "removeDirectory", [&] { return !fileSystem.removeDirectory(path); } },
		{ "renameDirectory", [&] { return !fileSystem.renameDirectory(path, L"y"); } },
		{ "find", [&] { return fileSystem.find(path, files) == 0 && files.size() == 1; } },
		{ "get", [&] { return !fileSystem.get(path); } },
		{ "makeAllDirectories", [&] { return !fileSystem.makeAllDirectories(path); } },
	};
	for (const Case& c : cases)
	{
		// A new capture for each call, so the single line is that call's own. makeAllDirectories
		// too must say it once, not once for each folder on the path.
		LogCapture errors;
		EXPECT_TRUE(c.fails()) << c.name;
		EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"No volume named \"nosuch\" mounted" }) << c.name;
	}
}

TEST_F(FileSystemTest, MountedVolumeIsFoundByItsLowerCaseName)
{
	writeFile(folder.native("x.txt"), "mounted");
	// Mounted in mixed case, then looked up below in lower and in upper case; the folder given is
	// where the volume's relative paths start.
	fileSystem.mount(new NativeVolume(folder.path()), L"FsTest");

	Ref<IStream> stream = fileSystem.open(Path(L"fstest:x.txt"), OpenRead);
	ASSERT_TRUE(stream);
	// Filled with zeros, so the 7 bytes read are followed by a terminator and can be compared as a
	// string.
	char buffer[16] = {};
	EXPECT_EQ(stream->read(buffer, sizeof(buffer)), 7);
	EXPECT_EQ(std::string(buffer), "mounted");
	// After a slash the file's full path is given: the volume's starting folder is not put in
	// front of such a path.
	EXPECT_TRUE(fileSystem.exist(Path(L"FSTEST:/" + folder.wide("x.txt"))));
}

TEST_F(FileSystemTest, AbsolutePaths)
{
	const std::wstring here = processDirectory();
	struct Case
	{
		const wchar_t* base;
		const wchar_t* path;
		std::wstring absolute;
	};
	// A null base means the process's directory. A rooted path keeps the drive of its base but
	// drops its folder (d:/Base with /y gives d:/y), the base / adds no second slash, and a
	// relative base is itself made absolute first, so Sub with y ends under the process's
	// directory.
	const Case cases[] = {
		{ nullptr, L"Levels/1.xml", here + L"/Levels/1.xml" },
		{ nullptr, L"/etc/x.cfg", L"/etc/x.cfg" },
		{ nullptr, L"c:/Games/x", L"c:/Games/x" },
		{ L"d:/Base", L"/y", L"d:/y" },
		{ L"d:/Base", L"y/z", L"d:/Base/y/z" },
		{ L"/Base", L"/y", L"/y" },
		{ L"/", L"y", L"/y" },
		{ L"Sub", L"y", here + L"/Sub/y" },
	};
	for (const Case& c : cases)
	{
		const Path absolute = c.base ? fileSystem.getAbsolutePath(Path(c.base), Path(c.path)) : fileSystem.getAbsolutePath(Path(c.path));
		EXPECT_EQ(absolute.getPathName(), c.absolute) << core::wideToNative(c.path);
	}
}

TEST_F(FileSystemTest, FindThroughTheFileSystem)
{
	writeFile(folder.native("a.xdi"), "1");
	writeFile(folder.native("b.xdm"), "2");
	ASSERT_TRUE(fileSystem.makeDirectory(folder.path("group")));

	RefArray<File> files;
	// Five: the two files, the folder, and the entries . and .. as well. The pattern *.* also
	// matches "group", which has no dot.
	EXPECT_EQ(fileSystem.find(Path(folder.wide() + L"/*.*"), files), 5);
	std::vector<std::wstring> names;
	for (File* file : files)
		names.push_back(file->getPath().getFileName());
	// The order is compared too, and the next check relies on it to find the folder at index 4.
	EXPECT_EQ(names, (std::vector<std::wstring>{ L".", L"..", L"a.xdi", L"b.xdm", L"group" }));
	EXPECT_TRUE(files[4]->isDirectory());

	Ref<File> file = fileSystem.get(folder.path("b.xdm"));
	ASSERT_TRUE(file);
	EXPECT_EQ(file->getSize(), 1u);
	EXPECT_FALSE(fileSystem.get(folder.path("c.xdm")));
}

TEST_F(FileSystemTest, Copy)
{
	const std::string bytes(10000, 'q');
	writeFile(folder.native("source.bin"), bytes);
	writeFile(folder.native("existing.bin"), "old");
	const Path source = folder.path("source.bin");

	{
		LogCapture errors;
		// The destination comes first, then the source; the last argument says whether an existing
		// destination may be overwritten.
		EXPECT_TRUE(fileSystem.copy(folder.path("copy.bin"), source, false));
		EXPECT_EQ(readFile(folder.native("copy.bin")), bytes);

		EXPECT_FALSE(fileSystem.copy(folder.path("existing.bin"), source, false));
		EXPECT_EQ(readFile(folder.native("existing.bin")), "old");
		EXPECT_TRUE(errors.lines().empty()) << "an existing destination fails silently";

		EXPECT_TRUE(fileSystem.copy(folder.path("existing.bin"), source, true));
		EXPECT_EQ(readFile(folder.native("existing.bin")), bytes);
		EXPECT_TRUE(errors.lines().empty());
	}
	{
		LogCapture errors;
		const Path missing = folder.path("missing.bin");
		EXPECT_FALSE(fileSystem.copy(folder.path("x.bin"), missing, true));
		EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"Unable to open file \"" + missing.getPathName() + L"\" for reading" });
		// A source that cannot be opened must leave no empty destination behind.
		EXPECT_FALSE(nativeExists(folder.native("x.bin")));
	}
	{
		LogCapture errors;
		const Path nowhere = folder.path("absent/x.bin");
		// Copying makes no missing parent folders, even when overwriting is allowed.
		EXPECT_FALSE(fileSystem.copy(nowhere, source, true));
		EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"Unable to open file \"" + nowhere.getPathName() + L"\" for writing" });
	}
	{
		// Onto itself: the source is open for reading, so it cannot be opened for writing and keeps its bytes.
		LogCapture errors;
		EXPECT_FALSE(fileSystem.copy(source, source, true));
		EXPECT_EQ(errors.lines().size(), 1u);
		EXPECT_EQ(readFile(folder.native("source.bin")), bytes);
	}
}

TEST_F(FileSystemTest, MoveRenamesWithinOneFileSystem)
{
	writeFile(folder.native("source.bin"), "moving");
	writeFile(folder.native("target.bin"), "replaced");
	// Taken before the move: a rename keeps the inode number, while a copy written into target.bin
	// would not carry it over.
	const ino_t inode = inodeOf(folder.native("source.bin"));

	LogCapture errors;
	// Destination first here as well; unlike copy, move takes no flag and replaces an existing
	// file.
	EXPECT_TRUE(fileSystem.move(folder.path("target.bin"), folder.path("source.bin")));
	EXPECT_FALSE(nativeExists(folder.native("source.bin")));
	EXPECT_EQ(readFile(folder.native("target.bin")), "moving");
	EXPECT_EQ(inodeOf(folder.native("target.bin")), inode) << "renamed, not copied";

	// The current directory may lie on another file system than the folder, so the bytes are
	// compared here and not the inode. The file is outside the fixture's folder and has to be
	// removed by the test.
	EXPECT_TRUE(fileSystem.move(Path(L"fstest-moved.bin"), folder.path("target.bin"))) << "onto the current directory";
	EXPECT_EQ(readFile("fstest-moved.bin"), "moving");
	EXPECT_TRUE(fileSystem.remove(Path(L"fstest-moved.bin")));
	EXPECT_TRUE(errors.lines().empty());
}

TEST_F(FileSystemTest, MoveFailuresLeaveBothFiles)
{
	writeFile(folder.native("source.bin"), "source");
	writeFile(folder.native("target.bin"), "target");
	const Path source = folder.path("source.bin");
	const Path target = folder.path("target.bin");

	{
		// The destination is held open: it is neither replaced nor written.
		Ref<IStream> reader = fileSystem.open(target, OpenRead);
		// The stream stays open until the block ends, so the move below meets a destination in
		// use.
		ASSERT_TRUE(reader);
		LogCapture errors;
		EXPECT_FALSE(fileSystem.move(target, source));
		EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"Unable to open file \"" + target.getPathName() + L"\" for writing" });
	}
	EXPECT_EQ(readFile(folder.native("source.bin")), "source");
	EXPECT_EQ(readFile(folder.native("target.bin")), "target");

	{
		// A read-only source cannot be deleted, so nothing is moved and the destination keeps its bytes.
		test::setWritable(folder.native("source.bin"), false);
		LogCapture errors;
		EXPECT_FALSE(fileSystem.move(target, source));
		// Unlike the destination held open above, this refusal logs nothing.
		EXPECT_TRUE(errors.lines().empty());
		// Made writable again before the next block, where moving the source onto itself must fail
		// for that reason and not for this one.
		test::setWritable(folder.native("source.bin"), true);
	}
	EXPECT_EQ(readFile(folder.native("source.bin")), "source");
	EXPECT_EQ(readFile(folder.native("target.bin")), "target");

	{
		LogCapture errors;
		EXPECT_FALSE(fileSystem.move(target, folder.path("missing.bin")));
		// Counted before the second move, so the one line belongs to the missing source.
		EXPECT_EQ(errors.lines().size(), 1u);
		EXPECT_FALSE(fileSystem.move(source, source));
	}
	EXPECT_EQ(readFile(folder.native("source.bin")), "source");
	EXPECT_EQ(readFile(folder.native("target.bin")), "target");
}

TEST_F(FileSystemTest, MoveAcrossFileSystemsCopiesAndDeletes)
{
	struct stat here{}, there{};
	// A rename cannot cross file systems, so this reaches the copy and delete path only if the two
	// device numbers differ; otherwise the test is skipped.
	if (::stat(folder.native().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev)
		GTEST_SKIP() << "needs /dev/shm on a file system of its own";

	// The process id keeps test programs running side by side apart. The file lies outside the
	// fixture's folder, hence the unlink at the end.
	const std::string name = "/dev/shm/korvane-fs-" + std::to_string(::getpid()) + ".bin";
	writeFile(folder.native("source.bin"), "across");

	LogCapture errors;
	EXPECT_TRUE(fileSystem.move(Path(core::nativeToWide(name)), folder.path("source.bin")));
	EXPECT_EQ(readFile(name), "across");
	EXPECT_FALSE(nativeExists(folder.native("source.bin")));
	EXPECT_TRUE(errors.lines().empty());
	::unlink(name.c_str());
}

TEST_F(FileSystemTest, MakeAllDirectories)
{
	EXPECT_TRUE(fileSystem.makeAllDirectories(folder.path("a/b/c")));
	struct stat info;
	ASSERT_EQ(::stat(folder.native("a/b/c").c_str(), &info), 0);
	EXPECT_TRUE(S_ISDIR(info.st_mode));
	EXPECT_TRUE(fileSystem.makeAllDirectories(folder.path("a/b/c"))) << "all there already";
	// Only d is new here, and the slash at the end must not count as one more, nameless folder.
	EXPECT_TRUE(fileSystem.makeAllDirectories(folder.path("a/b/d/")));
	EXPECT_TRUE(nativeExists(folder.native("a/b/d")));

	writeFile(folder.native("a/file"), "x");
	// A plain file stands where a folder is needed on the way, so the call fails.
	EXPECT_FALSE(fileSystem.makeAllDirectories(folder.path("a/file/e")));
	EXPECT_FALSE(nativeExists(folder.native("a/file/e")));

	// A relative path starts at the volume's current directory.
	Ref<NativeVolume> volume = new NativeVolume(folder.path());
	fileSystem.mount(volume, L"fsrel");
	// Ends up in the fixture's folder, not in the process's directory, because the volume was made
	// with that folder.
	EXPECT_TRUE(fileSystem.makeAllDirectories(Path(L"fsrel:x/y")));
	EXPECT_TRUE(nativeExists(folder.native("x/y")));
}

TEST_F(FileSystemTest, ExistRemoveAndRenameThroughTheFileSystem)
{
	writeFile(folder.native("file.txt"), "x");
	EXPECT_TRUE(fileSystem.exist(folder.path("file.txt")));
	EXPECT_TRUE(fileSystem.makeDirectory(folder.path("dir")));
	// The second argument is a bare name, not a path: the folder stays in its parent, as the next
	// check shows. That check also has exist answer true for a folder.
	EXPECT_TRUE(fileSystem.renameDirectory(folder.path("dir"), L"renamed"));
	EXPECT_TRUE(fileSystem.exist(folder.path("renamed")));
	EXPECT_TRUE(fileSystem.removeDirectory(folder.path("renamed")));
	EXPECT_TRUE(fileSystem.remove(folder.path("file.txt")));
	EXPECT_FALSE(fileSystem.exist(folder.path("file.txt")));
}

}
