/*
 * Runs a native file volume, its streams and its file mask matching against the real file system.
 * The fixture makes a temporary folder and a volume whose current directory is that folder, so a
 * relative path and its absolute form name the same file. Tests prepare files with plain system
 * calls, act through the volume, then check the outcome from outside, by reading bytes, modes or
 * sizes directly. The tests of open streams also depend on when each stream is closed or released,
 * because an open stream limits what later opens of that file may do.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Common/LogCapture.h"
#include "Core/Io/FileOutputStream.h"
#include "Core/Io/NativeVolume.h"
#include "Core/Io/NativeStream.h"
#include "Core/Io/StreamCopy.h"
#include "Core/Io/Utf8Encoding.h"
#include "Core/FileSystemTestSupport.h"

using namespace korvane;
using korvane::test::LogCapture;
using korvane::test::TempFolder;
using korvane::test::readFile;
using korvane::test::writeFile;

namespace
{

// Keeps the order of the records, so comparing the result checks the sequence find produced as
// well as its content.
std::vector<std::wstring> pathsOf(const RefArray<File>& files)
{
	std::vector<std::wstring> paths;
	for (File* file : files)
		paths.push_back(file->getPath().getPathName());
	return paths;
}

// Stops at the first read that gives 0 or less, so a failing read looks like the end of the data.
// Longer content arrives in pieces of up to 256 bytes, and the count from read, not a terminator,
// decides how much is appended; zero bytes survive.
std::string readAll(IStream* stream)
{
	std::string bytes;
	char buffer[256];
	for (int32_t n; (n = stream->read(buffer, sizeof(buffer))) > 0;)
		bytes.append(buffer, size_t(n));
	return bytes;
}

// A short write counts as failure, since the returned count has to equal the whole length.
bool writeText(IStream* stream, const std::string& text)
{
	return stream->write(text.data(), int32_t(text.size())) == int32_t(text.size());
}

// A sparse file of the given size: costs no space.
bool makeSparse(const std::string& name, off_t size)
{
	// Truncating on open drops any earlier content, so the later growth is one hole that reads as
	// zeros.
	const int handle = ::open(name.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
	if (handle < 0)
		return false;
	// The outcome is kept until after the close, so the handle is given back whether or not the
	// resize worked.
	const bool done = ::ftruncate(handle, size) == 0;
	::close(handle);
	return done;
}

// Gives each test its own folder and a volume that starts in it. The folder is declared first, so
// it is destroyed after the volume that refers to it.
class VolumeTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// A fatal failure here keeps the test body from running, so no test goes on without a
		// folder.
		ASSERT_TRUE(folder.valid());
		volume = new NativeVolume(folder.path());
	}

	TempFolder folder;
	Ref<NativeVolume> volume;
};

}

TEST(FileMask, MatchesAsTheSystemTheMasksComeFrom)
{
	struct Case
	{
		const wchar_t* mask;
		// A string object rather than a literal pointer, so that rows can build names from single
		// 16-bit units.
		std::wstring name;
		bool match;
	};
	const Case cases[] = {
		{ L"*.*", L"abc", true },
		{ L"*.*", L"a.b.c", true },
		{ L"*.*", L".", true },
		{ L"*.*", L"..", true },
		{ L"*.*", L".hidden", true },
		{ L"*", L"anything.at.all", true },
		{ L"*", L".", true },
		{ L"*.txt", L"a.txt", true },
		{ L"*.txt", L".txt", true },
		{ L"*.txt", L"a.txt.bak", false },
		{ L"*.txt", L"a.TXT", false },
		{ L"*.txt", L"..", false },
		{ L"a.*", L"a", true },
		{ L"a.*", L"a.b", true },
		{ L"a.*", L"ab", false },
		{ L"a.*b", L"a", false },
		{ L"a?c", L"abc", true },
		{ L"a?c", L"ac", false },
		{ L"a?c", L"abbc", false },
		{ L"*.t?t", L"x.txt", true },
		{ L"*a*b", L"xaxbyb", true },
		{ L"*a*b", L"xaxbc", false },
		{ L"**b", L"b", true },
		{ L"abc", L"abc", true },
		{ L"abc", L"ABC", false },
		{ L"?", std::wstring{ wchar_t(0xd83d), wchar_t(0xde00) }, true },
		{ L"??", std::wstring{ wchar_t(0xd83d), wchar_t(0xde00) }, false },
		{ L"*.*x", L"abc", false },
	};
	for (const Case& c : cases)
		EXPECT_EQ(detail::matchFileMask(c.mask, c.name), c.match) << "mask " << core::wideToNative(c.mask) << " name " << core::wideToNative(c.name);
}

TEST(NativeVolume, SystemPathOfEveryForm)
{
	struct Case
	{
		const wchar_t* directory;
		const wchar_t* path;
		const wchar_t* system;
	};
	// The drive letter is dropped and backslashes become slashes. What follows the colon decides
	// the rest: "c:/Data/x.txt" is absolute, while "c:rel/x" goes below the current directory and
	// gives "/Games/X/rel/x". An empty path is the directory itself, and joining to "/" must not
	// double the slash.
	const Case cases[] = {
		{ L"/Games/X", L"data/a.bin", L"/Games/X/data/a.bin" },
		{ L"/Games/X", L"/data/a.bin", L"/data/a.bin" },
		{ L"/Games/X", L"c:/Data/x.txt", L"/Data/x.txt" },
		{ L"/Games/X", L"C:\\Data\\x.txt", L"/Data/x.txt" },
		{ L"/Games/X", L"c:rel/x", L"/Games/X/rel/x" },
		{ L"/Games/X", L"", L"/Games/X" },
		{ L"/", L"x", L"/x" },
	};
	for (const Case& c : cases)
	{
		// The directory is a constructor argument, so each row needs a volume of its own.
		Ref<NativeVolume> volume = new NativeVolume(Path(c.directory));
		EXPECT_EQ(volume->getSystemPath(Path(c.path)), c.system) << core::wideToNative(c.path);
	}
}

TEST(NativeVolume, CurrentDirectory)
{
	// The test creates none of the directories it names; what counts is how the path is worked
	// out.
	Ref<NativeVolume> volume = new NativeVolume(Path(L"/base"));
	EXPECT_EQ(volume->getDescription(), L"");

	// A relative path is joined to the directory in force, so "/base" and "sub/dir" give
	// "/base/sub/dir"; an absolute one replaces it.
	EXPECT_TRUE(volume->setCurrentDirectory(Path(L"sub/dir")));
	EXPECT_EQ(volume->getCurrentDirectory().getPathName(), L"/base/sub/dir");

	EXPECT_TRUE(volume->setCurrentDirectory(Path(L"/other")));
	EXPECT_EQ(volume->getCurrentDirectory().getPathName(), L"/other");

	// A drive letter names this tree; any other volume does not.
	EXPECT_TRUE(volume->setCurrentDirectory(Path(L"D:\\Games")));
	EXPECT_EQ(volume->getCurrentDirectory().getPathName(), L"/Games");
	EXPECT_FALSE(volume->setCurrentDirectory(Path(L"net:/share")));
	// A refused change leaves the earlier directory in place.
	EXPECT_EQ(volume->getCurrentDirectory().getPathName(), L"/Games");
}

TEST_F(VolumeTest, FindWithPatterns)
{
	// b.txt is made before a.txt, so the expected name order cannot simply be the order of
	// creation.
	for (const char* name : { "b.txt", "a.txt", "c.xml", "noext", ".hidden" })
		writeFile(folder.native(name), "x");
	// A directory among the files shows that masks select directories too.
	ASSERT_EQ(::mkdir(folder.native("sub").c_str(), 0755), 0);

	const std::wstring base = folder.wide();
	struct Case
	{
		const wchar_t* mask;
		std::vector<std::wstring> names;
	};
	// In "?.*" the mark takes exactly one character and a dot or the end must follow. So "."
	// matches with nothing after it, ".." uses its second dot, and "a.txt" fits, but ".hidden"
	// fails at its h and "sub" at its u.
	const Case cases[] = {
		{ L"*.txt", { L"a.txt", L"b.txt" } },
		{ L"*.*", { L".", L"..", L".hidden", L"a.txt", L"b.txt", L"c.xml", L"noext", L"sub" } },
		{ L"*", { L".", L"..", L".hidden", L"a.txt", L"b.txt", L"c.xml", L"noext", L"sub" } },
		{ L"?.*", { L".", L"..", L"a.txt", L"b.txt", L"c.xml" } },
		{ L"no*", { L"noext" } },
		{ L"c.xml", { L"c.xml" } },
		{ L"*.dds", {} },
		{ L"missing", {} },
	};
	for (const Case& c : cases)
	{
		RefArray<File> files;
		// An entry already in the array shows that find appends. Its result is the size of the
		// whole array, not the number of matches: "*.txt" finds two and returns 3, and "*.dds"
		// finds none and returns 1.
		files.push_back(new File(Path(L"earlier"), 0, 0, DateTime(), DateTime(), DateTime()));
		const int32_t size = volume->find(Path(base + L"/" + c.mask), files);

		std::vector<std::wstring> expected{ L"earlier" };
		// The names found carry the directory part of the mask in front, here the absolute folder.
		for (const std::wstring& name : c.names)
			expected.push_back(base + L"/" + name);
		EXPECT_EQ(size, int32_t(expected.size())) << core::wideToNative(c.mask);
		EXPECT_EQ(pathsOf(files), expected) << core::wideToNative(c.mask);
	}
}

TEST_F(VolumeTest, FindRelativeToCurrentDirectoryKeepsTheMasksForm)
{
	ASSERT_EQ(::mkdir(folder.native("Data").c_str(), 0755), 0);
	writeFile(folder.native("Data/a.txt"), "1");
	writeFile(folder.native("Data/b.txt"), "2");

	RefArray<File> files;
	// The results repeat the directory part as the mask spelled it and are not turned into
	// absolute paths.
	EXPECT_EQ(volume->find(Path(L"Data/*.txt"), files), 2);
	EXPECT_EQ(pathsOf(files), (std::vector<std::wstring>{ L"Data/a.txt", L"Data/b.txt" }));

	// find appends, so without clearing the next count would be 4 rather than 2.
	files.clear();
	EXPECT_EQ(volume->find(Path(L"c:Data/*.txt"), files), 2);
	EXPECT_EQ(pathsOf(files), (std::vector<std::wstring>{ L"c:Data/a.txt", L"c:Data/b.txt" }));

	// From inside Data the mask has no directory part, and neither do the names found.
	ASSERT_TRUE(volume->setCurrentDirectory(Path(L"Data")));
	files.clear();
	EXPECT_EQ(volume->find(Path(L"*.txt"), files), 2);
	EXPECT_EQ(pathsOf(files), (std::vector<std::wstring>{ L"a.txt", L"b.txt" }));
}

TEST_F(VolumeTest, RecordsDescribeTheFile)
{
	writeFile(folder.native("plain.bin"), "12345");
	writeFile(folder.native(".hidden"), "");
	writeFile(folder.native("locked.txt"), "abc");
	// Locked after its content is written, since the order could not be reversed for an ordinary
	// user.
	test::setWritable(folder.native("locked.txt"), false);
	ASSERT_EQ(::mkdir(folder.native("dir").c_str(), 0755), 0);
	// Sizes beyond 32 bits are reported whole.
	ASSERT_TRUE(makeSparse(folder.native("huge.bin"), off_t(5) << 30));

	struct Case
	{
		const char* name;
		uint64_t size;
		uint32_t flags;
	};
	// Flags are compared whole, so a row also proves that no other flag is set; FileNormal stands
	// for a file with none of the others. A leading dot makes a file hidden. A directory reports
	// size 0, whatever the system gives for it. The huge file has 5368709120 bytes, which would
	// shrink to 1073741824 if cut to 32 bits.
	const Case cases[] = {
		{ "plain.bin", 5, FileNormal },
		{ ".hidden", 0, FileHidden },
		{ "locked.txt", 3, FileReadOnly },
		{ "dir", 0, FileDirectory },
		{ "huge.bin", uint64_t(5) << 30, FileNormal },
	};
	for (const Case& c : cases)
	{
		Ref<File> file = volume->get(Path(folder.wide(c.name)));
		// Fatal, because the checks below use the record.
		ASSERT_TRUE(file) << c.name;
		EXPECT_EQ(file->getPath().getPathName(), folder.wide(c.name));
		EXPECT_EQ(file->getSize(), c.size) << c.name;
		EXPECT_EQ(file->getFlags(), c.flags) << c.name;
		EXPECT_EQ(file->isDirectory(), (c.flags & FileDirectory) != 0) << c.name;
		EXPECT_EQ(file->isReadOnly(), (c.flags & FileReadOnly) != 0) << c.name;
	}

	// A missing file gives a null record rather than an empty one.
	EXPECT_FALSE(volume->get(Path(folder.wide("absent"))));
}

TEST_F(VolumeTest, FileTimesAreTheSystemsMomentsInAnyZone)
{
	writeFile(folder.native("dated.txt"), "x");
	// 2010-06-24 12:00:00 UTC and 2001-02-03 04:05:06 UTC.
	const timespec times[2] = { { 981173106, 0 }, { 1277380800, 0 } };
	// The system call takes the access time first and the write time second, so 981173106, the
	// moment in 2001, becomes the access time. Different values would expose a swap of the two.
	ASSERT_EQ(::utimensat(AT_FDCWD, folder.native("dated.txt").c_str(), times, 0), 0);

	// One zone at UTC, one ahead of it and one behind, the last two with summer time. The dates
	// lie in February and June, so both halves of the year are covered. A conversion through local
	// time would shift the June value by 7200 seconds in the second zone.
	for (const char* zone : { "UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0" })
	{
		test::TimeZone scope(zone);
		// The record is fetched again inside each zone, so any conversion runs under that zone.
		Ref<File> file = volume->get(Path(folder.wide("dated.txt")));
		ASSERT_TRUE(file);
		EXPECT_EQ(file->getLastAccessTime().getEpoch(), 981173106u) << zone;
		EXPECT_EQ(file->getLastWriteTime().getEpoch(), 1277380800u) << zone;
		// Birth time where the file system keeps one, else the earlier of change and write: never in the future.
		EXPECT_LE(file->getCreationTime().getEpoch(), uint64_t(::time(nullptr))) << zone;
	}
}

TEST_F(VolumeTest, ModifySetsAndClearsReadOnly)
{
	const std::string name = folder.native("file.txt");
	writeFile(name, "abc");
	const Path path(folder.wide("file.txt"));

	// The archive flag comes along without causing a failure. Read-only must take away the write
	// bits of owner, group and others, hence the mask 0222.
	EXPECT_TRUE(volume->modify(path, FileReadOnly | FileArchive));
	EXPECT_EQ(test::nativeMode(name) & 0222, 0u);
	EXPECT_TRUE(volume->get(path)->isReadOnly());

	// Clearing is checked for the owner's bit alone, 0200; what group and others get back is left
	// open.
	EXPECT_TRUE(volume->modify(path, FileNormal));
	EXPECT_NE(test::nativeMode(name) & 0200, 0u);
	EXPECT_FALSE(volume->get(path)->isReadOnly());

	// The directory bit alone sets no attribute: the file is left writable.
	ASSERT_TRUE(volume->modify(path, FileReadOnly));
	// The flags given replace the read-only state rather than add to it: a call without
	// FileReadOnly clears it.
	EXPECT_TRUE(volume->modify(path, FileDirectory));
	EXPECT_FALSE(volume->get(path)->isReadOnly());

	// Hidden is a matter of the name: asking for it changes nothing.
	EXPECT_TRUE(volume->modify(path, FileHidden));
	EXPECT_EQ(volume->get(path)->getFlags(), uint32_t(FileNormal));

	// A missing file is reported as failure.
	EXPECT_FALSE(volume->modify(Path(folder.wide("absent")), FileReadOnly));
}

TEST_F(VolumeTest, OpenModes)
{
	const std::string name = folder.native("data.bin");
	const Path path(folder.wide("data.bin"));

	// Neither reading nor a mode without any bits may create the file.
	EXPECT_FALSE(volume->open(path, OpenRead));
	EXPECT_FALSE(volume->open(path, 0));

	// Write alone creates, then truncates.
	Ref<IStream> stream = volume->open(path, OpenWrite);
	ASSERT_TRUE(stream);
	// Compares the addresses of the type descriptions, which proves the concrete class behind the
	// interface.
	EXPECT_EQ(&stream->getTypeInfo(), &NativeStream::getClassTypeInfo());
	EXPECT_FALSE(stream->canRead());
	EXPECT_TRUE(stream->canWrite());
	EXPECT_TRUE(writeText(stream, "hello world"));
	stream->close();
	EXPECT_EQ(readFile(name), "hello world");

	stream = volume->open(path, OpenRead);
	ASSERT_TRUE(stream);
	EXPECT_TRUE(stream->canRead());
	EXPECT_FALSE(stream->canWrite());
	// "hello world" has 11 bytes, and nothing has been read yet.
	EXPECT_EQ(stream->available(), 11);
	EXPECT_EQ(readAll(stream), "hello world");
	stream->close();

	// Read and write, and keep: the content stays, writing starts at 0.
	stream = volume->open(path, OpenRead | OpenWrite);
	ASSERT_TRUE(stream);
	EXPECT_EQ(stream->tell(), 0);
	EXPECT_TRUE(writeText(stream, "J"));
	stream->close();
	// One byte went over the h and the other ten stayed; a truncated file would hold just "J".
	EXPECT_EQ(readFile(name), "Jello world");

	// Keep is enough on its own to make the stream writable, and it too starts at the first byte.
	stream = volume->open(path, OpenKeep);
	ASSERT_TRUE(stream);
	EXPECT_TRUE(stream->canWrite());
	EXPECT_TRUE(writeText(stream, "C"));
	stream->close();
	EXPECT_EQ(readFile(name), "Cello world");

	// Opened and closed without a write, so the empty file proves that the open itself truncates.
	stream = volume->open(path, OpenWrite);
	ASSERT_TRUE(stream);
	stream->close();
	EXPECT_EQ(readFile(name), "");

	// Keep creates a missing file without truncating anything.
	stream = volume->open(Path(folder.wide("kept.bin")), OpenRead | OpenKeep);
	ASSERT_TRUE(stream);
	stream->close();
	EXPECT_TRUE(test::nativeExists(folder.native("kept.bin")));

	// Directories are not streams.
	EXPECT_FALSE(volume->open(folder.path(), OpenRead));
	EXPECT_FALSE(volume->open(folder.path(), OpenWrite));
	// A missing parent directory is not created on the way.
	EXPECT_FALSE(volume->open(Path(folder.wide("absent/x.bin")), OpenWrite));
}

TEST_F(VolumeTest, ShareRuleWhileAWriterIsOpen)
{
	writeFile(folder.native("shared.bin"), "content");
	const Path path(folder.wide("shared.bin"));

	// A writer that also asks for reading still counts as a writer for later opens.
	Ref<IStream> writer = volume->open(path, OpenRead | OpenWrite);
	ASSERT_TRUE(writer);

	// Readers share with the writer and see the file's bytes.
	Ref<IStream> reader = volume->open(path, OpenRead);
	ASSERT_TRUE(reader);
	EXPECT_EQ(readAll(reader), "content");

	struct Case
	{
		uint32_t mode;
		bool opens;
	};
	// Each stream opened here is a temporary that is released at the end of its check, so the last
	// row leaves no second reader behind to disturb the steps below.
	for (const Case& c : { Case{ OpenWrite, false }, Case{ OpenRead | OpenWrite, false }, Case{ OpenKeep, false }, Case{ OpenRead, true } })
		EXPECT_EQ(bool(volume->open(path, c.mode)), c.opens) << "mode " << c.mode;

	// A refused write open truncated nothing.
	EXPECT_EQ(readFile(folder.native("shared.bin")), "content");

	// With the writer gone, the remaining reader is enough to block a new one.
	writer->close();
	EXPECT_FALSE(volume->open(path, OpenWrite)) << "the reader still holds the file";
	// The stream is released without a call to close, which has to free its hold just the same.
	reader = nullptr;
	EXPECT_TRUE(volume->open(path, OpenWrite)) << "a released stream gives the file back";
}

TEST_F(VolumeTest, ShareRuleWhileOnlyReadersAreOpen)
{
	writeFile(folder.native("shared.bin"), "content");
	const Path path(folder.wide("shared.bin"));

	Ref<IStream> first = volume->open(path, OpenRead);
	Ref<IStream> second = volume->open(path, OpenRead);
	ASSERT_TRUE(first);
	ASSERT_TRUE(second);
	EXPECT_FALSE(volume->open(path, OpenWrite));
	EXPECT_FALSE(volume->open(path, OpenRead | OpenWrite));

	// Two readers hold the file. If the repeated close gave back a hold as well, the count would
	// reach zero with the second reader still open, and the write open below would succeed.
	first->close();
	first->close();
	EXPECT_FALSE(volume->open(path, OpenWrite)) << "closing one stream twice counts once";
	second->close();
	EXPECT_TRUE(volume->open(path, OpenWrite));
}

TEST_F(VolumeTest, ShareRuleHoldsWhateverPathNamesTheFile)
{
	writeFile(folder.native("real.bin"), "x");
	ASSERT_EQ(::symlink(folder.native("real.bin").c_str(), folder.native("link.bin").c_str()), 0);
	// A hard link has a resolved path of its own, unlike a symbolic link, so comparing resolved
	// paths would not reveal that both names are one file.
	ASSERT_EQ(::link(folder.native("real.bin").c_str(), folder.native("hard.bin").c_str()), 0);
	// The directory has to exist for the system to walk through "./sub/..".
	ASSERT_EQ(::mkdir(folder.native("sub").c_str(), 0755), 0);

	// Opened by its relative name, then tried through the absolute name, both links and a
	// roundabout path.
	Ref<IStream> reader = volume->open(Path(L"real.bin"), OpenRead);
	ASSERT_TRUE(reader);
	EXPECT_FALSE(volume->open(Path(folder.wide("real.bin")), OpenWrite));
	EXPECT_FALSE(volume->open(Path(L"link.bin"), OpenWrite));
	EXPECT_FALSE(volume->open(Path(L"hard.bin"), OpenWrite));
	EXPECT_FALSE(volume->open(Path(L"./sub/../real.bin"), OpenWrite));

	// The table is the process's, not the volume's.
	Ref<NativeVolume> other = new NativeVolume(Path(L"/"));
	EXPECT_FALSE(other->open(folder.path("real.bin"), OpenWrite));
}

TEST_F(VolumeTest, ConcurrentWriteOpensAdmitExactlyOne)
{
	writeFile(folder.native("contended.bin"), "x");
	const Path path(folder.wide("contended.bin"));

	constexpr int Threads = 8;
	// A race may not show in a single try, so the contest is repeated with fresh threads.
	for (int round = 0; round < 20; ++round)
	{
		// Without the barrier a quick thread could open and release before a slow one tries, and
		// both would rightly succeed. Threads that were refused arrive too, otherwise the wait for
		// all eight would never end.
		std::barrier allTried(Threads);
		std::atomic<int> opened{ 0 };
		std::vector<std::thread> threads;
		for (int i = 0; i < Threads; ++i)
		{
			threads.emplace_back([&] {
				// The stream belongs to the thread's function and is released when that returns,
				// so after the joins the next round finds the file free.
				Ref<IStream> stream = volume->open(path, OpenRead | OpenWrite);
				if (stream)
					++opened;
				// Every stream stays open until each thread has tried.
				allTried.arrive_and_wait();
			});
		}
		// The threads use the barrier, the counter and the path by reference, so they must end
		// before those go out of scope.
		for (std::thread& thread : threads)
			thread.join();
		EXPECT_EQ(opened.load(), 1) << "round " << round;
	}
}

TEST_F(VolumeTest, ReadOnlyFilesAreNeitherWrittenNorDeleted)
{
	const std::string name = folder.native("locked.txt");
	writeFile(name, "keep");
	test::setWritable(name, false);
	const Path path(folder.wide("locked.txt"));

	// The casts give the list one element type, which the loop over a braced list needs.
	for (uint32_t mode : { uint32_t(OpenWrite), uint32_t(OpenRead | OpenWrite), uint32_t(OpenKeep) })
		EXPECT_FALSE(volume->open(path, mode)) << "mode " << mode;
	// The system itself decides deletion by the rights on the directory, not on the file, so this
	// refusal has to come from the volume.
	EXPECT_FALSE(volume->remove(path));
	EXPECT_EQ(readFile(name), "keep");

	Ref<IStream> reader = volume->open(path, OpenRead);
	ASSERT_TRUE(reader);
	EXPECT_EQ(readAll(reader), "keep");
	reader->close();

	// Clearing the attribute is enough to make the same path deletable.
	ASSERT_TRUE(volume->modify(path, FileNormal));
	EXPECT_TRUE(volume->remove(path));
	EXPECT_FALSE(test::nativeExists(name));
}

TEST_F(VolumeTest, FilesBeyondStreamPositionsAreRefusedClearly)
{
	const std::string name = folder.native("big.bin");
	// One byte more than the largest signed 32-bit value, 2147483648 in all.
	ASSERT_TRUE(makeSparse(name, off_t(INT32_MAX) + 1));
	const Path path(folder.wide("big.bin"));

	for (uint32_t mode : { uint32_t(OpenRead), uint32_t(OpenRead | OpenWrite), uint32_t(OpenKeep) })
	{
		// A new capture for each mode, so the single line expected belongs to that attempt.
		LogCapture errors;
		EXPECT_FALSE(volume->open(path, mode)) << "mode " << mode;
		ASSERT_EQ(errors.lines().size(), 1u);
		EXPECT_EQ(errors.lines()[0], L"Opening \"" + path.getPathName() + L"\" failed; its 2147483648 bytes are more than a stream can address (2147483647)");
	}

	// The largest size a stream addresses still opens.
	ASSERT_EQ(::truncate(name.c_str(), INT32_MAX), 0);
	Ref<IStream> reader = volume->open(path, OpenRead);
	ASSERT_TRUE(reader);
	EXPECT_EQ(reader->available(), INT32_MAX);
	// An open reader would block the write open that follows.
	reader->close();

	// Writing truncates first, so the size no longer matters; nothing is written past the last position.
	Ref<IStream> writer = volume->open(path, OpenWrite);
	ASSERT_TRUE(writer);
	// The position 2147483643 leaves room for four bytes. The first write of ten therefore stores
	// 4, the second 0, and the file ends at 2147483647 bytes.
	EXPECT_EQ(writer->seek(IStream::SeekSet, INT32_MAX - 4), INT32_MAX - 4);
	EXPECT_EQ(writer->write("0123456789", 10), 4);
	EXPECT_EQ(writer->write("0123456789", 10), 0);
	writer->close();
	struct stat info;
	ASSERT_EQ(::stat(name.c_str(), &info), 0);
	EXPECT_EQ(info.st_size, off_t(INT32_MAX));
}

TEST_F(VolumeTest, WriteFailuresAreReported)
{
	Ref<NativeVolume> root = new NativeVolume(Path(L"/"));
	// On Linux this device accepts an open but fails every write for lack of space, which gives a
	// repeatable write error.
	Ref<IStream> stream = root->open(Path(L"/dev/full"), OpenWrite);
	if (!stream)
		GTEST_SKIP() << "no /dev/full on this machine";
	// The failure appears as a count of 0, not as a negative number.
	EXPECT_EQ(stream->write("abc", 3), 0);

	// Through a copy, the short write is the copy's failure.
	writeFile(folder.native("source.bin"), std::string(10000, 'x'));
	Ref<IStream> source = volume->open(Path(L"source.bin"), OpenRead);
	ASSERT_TRUE(source);
	EXPECT_FALSE(StreamCopy(stream, source).execute(INT32_MAX));

	// A text writer over such a stream keeps the failure for its owner to test.
	Ref<FileOutputStream> text = new FileOutputStream(root->open(Path(L"/dev/full"), OpenWrite), new Utf8Encoding());
	// Opening sets no failure; it shows once text has been written.
	EXPECT_FALSE(text->hasFailed());
	*text << L"settings" << Endl;
	EXPECT_TRUE(text->hasFailed());
}

// Follows one directory through its life: made, refused deletion while it holds a file, emptied,
// then deleted. Repeating a deletion fails, whereas repeating a creation succeeds.
TEST_F(VolumeTest, ExistRemoveAndDirectories)
{
	writeFile(folder.native("file.txt"), "x");

	EXPECT_TRUE(volume->exist(Path(L"file.txt")));
	EXPECT_TRUE(volume->exist(folder.path("file.txt")));
	EXPECT_TRUE(volume->exist(folder.path()));
	EXPECT_FALSE(volume->exist(Path(L"absent.txt")));

	EXPECT_TRUE(volume->makeDirectory(Path(L"dir")));
	EXPECT_TRUE(volume->makeDirectory(Path(L"dir"))) << "an existing directory counts";
	EXPECT_FALSE(volume->makeDirectory(Path(L"file.txt"))) << "a file of that name is no directory";
	// One level is made at a time; a missing parent is a failure.
	EXPECT_FALSE(volume->makeDirectory(Path(L"absent/dir")));
	EXPECT_TRUE(volume->exist(Path(L"dir")));

	EXPECT_FALSE(volume->remove(Path(L"dir"))) << "remove deletes files only";
	writeFile(folder.native("dir/inner.txt"), "y");
	EXPECT_FALSE(volume->removeDirectory(Path(L"dir"))) << "not empty";
	EXPECT_TRUE(volume->remove(Path(L"dir/inner.txt")));
	EXPECT_FALSE(volume->remove(Path(L"dir/inner.txt")));
	EXPECT_TRUE(volume->removeDirectory(Path(L"dir")));
	EXPECT_FALSE(volume->exist(Path(L"dir")));
	EXPECT_FALSE(volume->removeDirectory(Path(L"dir")));
}

TEST_F(VolumeTest, RenameDirectoryKeepsTheParent)
{
	ASSERT_EQ(::mkdir(folder.native("parent").c_str(), 0755), 0);
	ASSERT_EQ(::mkdir(folder.native("parent/old").c_str(), 0755), 0);
	writeFile(folder.native("parent/old/x.txt"), "x");
	// Left empty on purpose: the plain system rename would replace an empty directory, so the
	// refusal below has to come from the volume.
	ASSERT_EQ(::mkdir(folder.native("parent/taken").c_str(), 0755), 0);

	// The second argument is a bare name, and the directory stays below its old parent with its
	// content.
	EXPECT_TRUE(volume->renameDirectory(folder.path("parent/old"), L"new"));
	EXPECT_EQ(readFile(folder.native("parent/new/x.txt")), "x");
	EXPECT_FALSE(test::nativeExists(folder.native("parent/old")));

	EXPECT_FALSE(volume->renameDirectory(folder.path("parent/new"), L"taken")) << "an existing name is not replaced";
	// A refused rename leaves the source where it was.
	EXPECT_TRUE(test::nativeExists(folder.native("parent/new/x.txt")));
	EXPECT_FALSE(volume->renameDirectory(folder.path("parent/absent"), L"other"));

	// A path without directory part is renamed in the current directory.
	EXPECT_TRUE(volume->renameDirectory(Path(L"parent"), L"renamed"));
	EXPECT_TRUE(test::nativeExists(folder.native("renamed/new/x.txt")));
}
