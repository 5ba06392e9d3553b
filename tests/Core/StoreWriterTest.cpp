#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Common/LogCapture.h"
#include "Core/FileReplacementTestSupport.h"
#include "Core/Io/FileReplacement.h"
#include "Core/Io/StoreWriter.h"
#include "Core/System/NativeString.h"

using namespace korvane;
using korvane::test::FileReplacementTest;
using korvane::test::LogCapture;
using korvane::test::readFile;
using korvane::test::writeFile;

namespace
{

std::vector<uint8_t> bytesOf(const std::string& text)
{
	return std::vector<uint8_t>(text.begin(), text.end());
}

std::string textOf(const std::vector<uint8_t>& bytes)
{
	return std::string(bytes.begin(), bytes.end());
}

/*! A disk the test drives: each write is recorded, may be held until the test opens the gate, and
 * fails while `failing` says so; otherwise it writes as the writer does.
 */
class TestDisk
{
public:
	struct Write
	{
		std::string file;
		std::string text;
	};

	StoreWriter::Write write()
	{
		return [this](const std::string& path, const std::string& temporaryPath, const std::vector<uint8_t>& bytes, std::wstring& outReason) {
			std::unique_lock<std::mutex> lock(m_lock);
			m_writes.push_back({ std::filesystem::path(path).filename().string(), textOf(bytes) });
			m_changed.notify_all();
			m_changed.wait(lock, [&] { return m_open; });
			if (m_failing > 0)
			{
				--m_failing;
				outReason = L"the disk is full";
				return false;
			}
			lock.unlock();
			return StoreWriter::writeDurably(path, temporaryPath, bytes, outReason);
		};
	}

	void close()
	{
		std::lock_guard<std::mutex> lock(m_lock);
		m_open = false;
	}

	void open()
	{
		std::lock_guard<std::mutex> lock(m_lock);
		m_open = true;
		m_changed.notify_all();
	}

	//! The next `count` writes fail.
	void fail(int32_t count)
	{
		std::lock_guard<std::mutex> lock(m_lock);
		m_failing = count;
	}

	//! Waits for the writer to have begun this many writes; false past a generous ceiling.
	bool waitForWrites(size_t count)
	{
		std::unique_lock<std::mutex> lock(m_lock);
		return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_writes.size() >= count; });
	}

	std::vector<Write> writes()
	{
		std::lock_guard<std::mutex> lock(m_lock);
		return m_writes;
	}

private:
	std::mutex m_lock;
	std::condition_variable m_changed;
	bool m_open = true;
	int32_t m_failing = 0;
	std::vector<Write> m_writes;
};

//! Collects what the writer answers a store.
class Answers
{
public:
	StoreWriter::Done done(const std::string& name)
	{
		return [this, name](bool stored) {
			std::lock_guard<std::mutex> lock(m_lock);
			m_answers.push_back(name + (stored ? " stored" : " failed"));
		};
	}

	std::vector<std::string> get()
	{
		std::lock_guard<std::mutex> lock(m_lock);
		return m_answers;
	}

private:
	std::mutex m_lock;
	std::vector<std::string> m_answers;
};

class StoreWriterTest : public FileReplacementTest
{
protected:
	// A short first retry, so that a test sees the retries without waiting for the program's.
	StoreWriter writer{ std::chrono::milliseconds(1) };
	TestDisk disk;
	Answers answers;

	void store(const std::string& name, const std::string& text)
	{
		writer.store(folder.native(name), folder.native(name + ".new"), bytesOf(text), answers.done(name + " " + text), disk.write());
	}

	//! The disk held, with the first store of "account" being written on it.
	void holdTheFirstStore()
	{
		disk.close();
		store("account", "1");
		ASSERT_TRUE(disk.waitForWrites(1));
	}

	std::string readBack(const std::string& name)
	{
		std::vector<uint8_t> bytes;
		return writer.read(folder.native(name), 1024, bytes) == RegularFileRead::Read ? textOf(bytes) : "(nothing)";
	}
};

// While the first store is being written, newer stores of the same file replace each other: the
// newest is written once, after it, in its turn before a store of another file handed over later,
// and every caller learns the result. Reads see the newest bytes handed over all along; the stores
// count as under way until they are written, and the caller never waited for the disk.
TEST_F(StoreWriterTest, NewerStoresOfAFileTakeTheOlderOnesPlaceAndReadsSeeThem)
{
	const int32_t before = storesUnderway();
	ASSERT_NO_FATAL_FAILURE(holdTheFirstStore());
	store("account", "2");
	store("save", "a");
	store("account", "3");
	writer.remove(folder.native("shared"));

	EXPECT_EQ(before + 4, storesUnderway()) << "the one being written, two due and a removal";
	EXPECT_EQ("3", readBack("account"));
	EXPECT_EQ("a", readBack("save"));
	EXPECT_EQ("(nothing)", readBack("shared"));
	uint64_t size = 0;
	EXPECT_EQ(RegularFileRead::Read, writer.examine(folder.native("save"), 1024, size));
	EXPECT_EQ(1u, size);
	std::vector<uint8_t> bytes;
	EXPECT_EQ(RegularFileRead::TooLarge, writer.read(folder.native("account"), 0, bytes));
	EXPECT_EQ((std::map<std::string, bool>{ { "account", true }, { "save", true }, { "shared", false } }), writer.pendingIn(folder.native()));
	EXPECT_FALSE(korvane::test::nativeExists(folder.native("account")));

	disk.open();
	writer.waitIdle();
	const std::vector<TestDisk::Write> writes = disk.writes();
	ASSERT_EQ(3u, writes.size());
	EXPECT_EQ("account 1", writes[0].file + " " + writes[0].text);
	EXPECT_EQ("account 3", writes[1].file + " " + writes[1].text);
	EXPECT_EQ("save a", writes[2].file + " " + writes[2].text);
	EXPECT_EQ((std::vector<std::string>{ "account 1 stored", "account 2 stored", "account 3 stored", "save a stored" }), answers.get());
	EXPECT_EQ("3", readFile(folder.native("account")));
	EXPECT_EQ("a", readFile(folder.native("save")));
	EXPECT_FALSE(korvane::test::nativeExists(folder.native("shared")));
	EXPECT_TRUE(writer.pendingIn(folder.native()).empty());
	EXPECT_EQ(before, storesUnderway());
	expectEntries({ "account", "save" });
}

// A store that fails is kept, with its bytes for the reads, and said on the log once, with the file
// and the reason; it is tried again after a wait that grows, and once written the log says so.
TEST_F(StoreWriterTest, AFailedStoreIsKeptLoggedOnceAndTriedAgain)
{
	LogCapture errors;
	LogCapture infos(log::info);
	disk.close();
	disk.fail(3);
	store("save", "won");
	ASSERT_TRUE(disk.waitForWrites(1));
	disk.open();
	ASSERT_TRUE(disk.waitForWrites(4)) << "tried again after each failure";
	// The fourth try is being written, and is not kept: the wait ends once it is on the disk.
	writer.waitIdle();
	EXPECT_EQ("won", readFile(folder.native("save")));
	EXPECT_EQ(4u, disk.writes().size());
	EXPECT_EQ((std::vector<std::string>{ "save won failed" }), answers.get()) << "the caller learns the first try";
	const std::wstring file = L"\"" + folder.wide("save") + L"\"";
	EXPECT_EQ((std::vector<std::wstring>{ L"Storing " + file + L" failed; the disk is full; kept, and tried again later and at the end" }), errors.lines());
	EXPECT_EQ((std::vector<std::wstring>{ L"Storing " + file + L" succeeded once tried again" }), infos.lines());
}

// A removal comes after the stores handed over before it, even one of its own file's pending store:
// while a copy it follows fails, the original stays. Once the copy is written the original goes; when the copy
// still fails at the end, both the copy and the removal are given up, and the original stays.
TEST_F(StoreWriterTest, ARemovalWaitsForTheFailedStoreBeforeIt)
{
	for (const bool copyWritten : { true, false })
	{
		SCOPED_TRACE(copyWritten ? "the copy is written on its retry" : "the copy fails to the end");
		StoreWriter ordered{ std::chrono::hours(1) };
		const std::string original = copyWritten ? "save" : "save2";
		writeFile(folder.native(original), "damaged");
		const int32_t before = storesUnderway();
		LogCapture errors;
		int32_t copyFailures = 1;
		const StoreWriter::Write copy = [&](const std::string& path, const std::string& temporaryPath, const std::vector<uint8_t>& bytes, std::wstring& outReason) {
			if (copyFailures-- > 0)
			{
				outReason = L"the disk is full";
				return false;
			}
			return StoreWriter::writeDurably(path, temporaryPath, bytes, outReason);
		};
		// The writer is held on another file, so that the three after it are pending together.
		disk.close();
		const size_t written = disk.writes().size();
		ordered.store(folder.native("first"), folder.native("first.new"), bytesOf("1"), nullptr, disk.write());
		ASSERT_TRUE(disk.waitForWrites(written + 1));
		ordered.store(folder.native(original), folder.native(original + ".new"), bytesOf("unwritten"), nullptr, disk.write());
		ordered.store(folder.native(original + ".kept"), folder.native(original + ".kept.new"), bytesOf("damaged"), nullptr, copy);
		ordered.remove(folder.native(original), nullptr, { folder.native(original + ".kept") });
		disk.open();
		ordered.waitIdle();
		EXPECT_EQ("damaged", readFile(folder.native(original))) << "the removal waits for the kept copy";
		EXPECT_EQ(before, storesUnderway()) << "a waiting removal is no store under way, as the kept copy is not";

		if (copyWritten)
		{
			EXPECT_TRUE(ordered.finish());
			EXPECT_EQ("damaged", readFile(folder.native(original + ".kept")));
			EXPECT_FALSE(korvane::test::nativeExists(folder.native(original)));
		}
		else
		{
			copyFailures = 1;
			EXPECT_FALSE(ordered.finish());
			EXPECT_EQ("damaged", readFile(folder.native(original)));
			const std::vector<std::wstring> lines = errors.lines();
			EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
				L"Storing \"" + folder.wide(original) + L"\" failed; it was to follow a store that failed; its newest state is lost"));
		}
		EXPECT_EQ(before, storesUnderway());
	}
}

// A part of the program that ends before the rest gives up only its own folder's failing stores:
// another part's kept store stays, is read back, and is given up at the program's end.
TEST_F(StoreWriterTest, AFinishOfOneFolderLeavesTheOthersStoresKept)
{
	StoreWriter slow{ StoreWriter::LastRetry };
	LogCapture errors;
	for (const char* part : { "account", "settings" })
	{
		std::filesystem::create_directories(folder.native(std::string(part) + "/file"));
		slow.store(folder.native(std::string(part) + "/file"), folder.native(std::string(part) + "/file.new"), bytesOf(part));
	}
	slow.waitIdle();
	EXPECT_TRUE(slow.finish(std::string())) << "an empty folder names no store";
	EXPECT_EQ(1u, slow.pendingIn(folder.native("account")).size());
	EXPECT_EQ(1u, slow.pendingIn(folder.native("settings")).size());
	EXPECT_FALSE(slow.finish(folder.native("account")));
	EXPECT_EQ(L"Storing \"" + folder.wide("account/file") + L"\" failed; a folder stands at its name and is left alone; its newest state is lost", errors.lines().back());
	EXPECT_EQ((std::map<std::string, bool>{ { "file", true } }), slow.pendingIn(folder.native("settings")));
	EXPECT_TRUE(slow.pendingIn(folder.native("account")).empty());
	std::vector<uint8_t> bytes;
	ASSERT_EQ(RegularFileRead::Read, slow.read(folder.native("settings/file"), 1024, bytes));
	EXPECT_EQ("settings", textOf(bytes));

	std::filesystem::remove_all(folder.native("settings/file"));
	EXPECT_TRUE(slow.finish());
	EXPECT_EQ("settings", readFile(folder.native("settings/file")));
}

// A part of the program that ends before the rest waits for its own stores only: a store of another
// folder held on its disk keeps it no longer.
TEST_F(StoreWriterTest, AFinishOfOneFolderWaitsNotForAnotherFoldersStore)
{
	StoreWriter writer;
	TestDisk disk;
	for (const char* part : { "account", "settings" })
		std::filesystem::create_directories(folder.native(part));
	writer.store(folder.native("account/file"), folder.native("account/file.new"), bytesOf("account"));
	disk.close();
	writer.store(folder.native("settings/file"), folder.native("settings/file.new"), bytesOf("settings"), nullptr, disk.write());
	ASSERT_TRUE(disk.waitForWrites(1));

	auto accountFinished = std::async(std::launch::async, [&] { return writer.finish(folder.native("account")); });
	const bool ended = accountFinished.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
	disk.open();
	ASSERT_TRUE(ended) << "the finish of one folder waited for another's store";
	EXPECT_TRUE(accountFinished.get());
	EXPECT_EQ("account", readFile(folder.native("account/file")));
	EXPECT_TRUE(writer.finish());
	EXPECT_EQ("settings", readFile(folder.native("settings/file")));
}

// A finish of one folder tries that folder's kept stores once more, not another's: those keep the
// time of their retry, and are tried at the end.
TEST_F(StoreWriterTest, AFinishOfOneFolderLeavesAnotherFoldersRetryInItsTime)
{
	StoreWriter slow{ StoreWriter::LastRetry };
	for (const char* part : { "account", "settings" })
		std::filesystem::create_directories(folder.native(part));
	disk.fail(1);
	slow.store(folder.native("settings/config"), folder.native("settings/config.new"), bytesOf("settings"), nullptr, disk.write());
	slow.waitIdle();
	slow.store(folder.native("account/file"), folder.native("account/file.new"), bytesOf("account"), nullptr, disk.write());
	EXPECT_TRUE(slow.finish(folder.native("account")));
	EXPECT_EQ("account", readFile(folder.native("account/file")));
	EXPECT_EQ((std::map<std::string, bool>{ { "config", true } }), slow.pendingIn(folder.native("settings")));
	std::vector<std::string> written;
	for (const TestDisk::Write& write : disk.writes())
		written.push_back(write.file);
	EXPECT_EQ((std::vector<std::string>{ "config", "file" }), written);

	EXPECT_TRUE(slow.finish());
	EXPECT_EQ("settings", readFile(folder.native("settings/config")));
}

// A folder at the file's name is never written over or emptied: the store is kept, reads see it,
// and once the folder is gone the end puts the file in its place without waiting for the retry. A
// store that still fails at the end is said on the log, given up and answered false.
TEST_F(StoreWriterTest, AFolderAtTheNameHoldsTheStoreUntilItIsGoneAndTheEndTriesOnceMore)
{
	StoreWriter slow{ StoreWriter::LastRetry };
	const int32_t before = storesUnderway();
	const std::wstring reason = L"a folder stands at its name and is left alone";
	LogCapture errors;
	for (const bool gone : { true, false })
	{
		SCOPED_TRACE(gone ? "gone at the end" : "still there at the end");
		std::filesystem::create_directory(folder.native("save"));
		writeFile(folder.native("save/kept"), "kept");
		slow.store(folder.native("save"), folder.native(".new-save"), bytesOf("won"));
		slow.waitIdle();
		std::vector<uint8_t> bytes;
		ASSERT_EQ(RegularFileRead::Read, slow.read(folder.native("save"), 1024, bytes));
		EXPECT_EQ("won", textOf(bytes));
		EXPECT_EQ("kept", readFile(folder.native("save/kept")));
		EXPECT_EQ(before, storesUnderway()) << "a kept store is not under way";
		ASSERT_FALSE(errors.lines().empty());
		EXPECT_EQ(L"Storing \"" + folder.wide("save") + L"\" failed; " + reason + L"; kept, and tried again later and at the end", errors.lines().back());
		if (gone)
		{
			std::filesystem::remove_all(folder.native("save"));
			EXPECT_TRUE(slow.finish());
			EXPECT_EQ("won", readFile(folder.native("save")));
			EXPECT_EQ(1u, errors.lines().size());
			std::filesystem::remove(folder.native("save"));
		}
		else
		{
			EXPECT_FALSE(slow.finish());
			ASSERT_EQ(3u, errors.lines().size());
			EXPECT_EQ(L"Storing \"" + folder.wide("save") + L"\" failed; " + reason + L"; its newest state is lost", errors.lines().back());
			EXPECT_EQ("kept", readFile(folder.native("save/kept")));
			EXPECT_EQ(RegularFileRead::NotRegular, slow.read(folder.native("save"), 1024, bytes));
			EXPECT_TRUE(slow.pendingIn(folder.native()).empty());
		}
	}
	expectEntries({ "save", "shared" });
}

// The end waits for every store handed over, the one being written and those due after it, and
// each file then holds its newest bytes; the count of stores under way falls back as they end.
TEST_F(StoreWriterTest, FinishWaitsForEveryStore)
{
	const int32_t before = storesUnderway();
	ASSERT_NO_FATAL_FAILURE(holdTheFirstStore());
	store("account", "2");
	store("settings", "quiet");
	EXPECT_EQ(before + 3, storesUnderway());
	bool finished = false;
	std::thread end([&] { finished = writer.finish(); });
	disk.open();
	end.join();
	EXPECT_TRUE(finished);
	EXPECT_EQ("2", readFile(folder.native("account")));
	EXPECT_EQ("quiet", readFile(folder.native("settings")));
	EXPECT_EQ(before, storesUnderway());
}

// A removal waits for a failed store only of a file it follows: beside failed stores of other
// files, in its folder and elsewhere, the original goes once its copy is written, and the writer is
// then idle with nothing under way. The end gives up the failed stores alone.
TEST_F(StoreWriterTest, ARemovalWaitsOnlyForTheFilesItFollows)
{
	StoreWriter slow{ StoreWriter::LastRetry };
	const int32_t before = storesUnderway();
	LogCapture errors;
	// Folders stand at their names: both keep failing.
	for (const std::string name : { "settings/file", "other" })
	{
		std::filesystem::create_directories(folder.native(name));
		slow.store(folder.native(name), folder.native(name + ".new"), bytesOf(name));
	}
	slow.waitIdle();
	ASSERT_EQ(2u, errors.lines().size());

	writeFile(folder.native("save"), "damaged");
	writeFile(folder.native("old"), "old");
	slow.store(folder.native("save.kept"), folder.native("save.kept.new"), bytesOf("damaged"));
	slow.remove(folder.native("save"), nullptr, { folder.native("save.kept") });
	slow.remove(folder.native("old"));
	slow.waitIdle();
	EXPECT_EQ("damaged", readFile(folder.native("save.kept")));
	EXPECT_FALSE(korvane::test::nativeExists(folder.native("save")));
	EXPECT_FALSE(korvane::test::nativeExists(folder.native("old")));
	EXPECT_EQ(before, storesUnderway());
	EXPECT_EQ((std::map<std::string, bool>{ { "other", true } }), slow.pendingIn(folder.native()));

	EXPECT_FALSE(slow.finish());
	const std::wstring lost = L"\" failed; a folder stands at its name and is left alone; its newest state is lost";
	const std::vector<std::wstring> lines = errors.lines();
	ASSERT_EQ(4u, lines.size());
	EXPECT_EQ(L"Storing \"" + folder.wide("other") + lost, lines[2]);
	EXPECT_EQ(L"Storing \"" + folder.wide("settings/file") + lost, lines[3]);
}

// A removal handed over while the copy it follows waits for its retry is no store under way: the
// writer is idle and the count stays as it was. Once the copy is written, at the end's last try,
// the original goes after it.
TEST_F(StoreWriterTest, ARemovalWaitingForAFailedCopyIsNoStoreUnderWay)
{
	StoreWriter slow{ StoreWriter::LastRetry };
	writeFile(folder.native("save"), "damaged");
	std::filesystem::create_directory(folder.native("save.kept"));
	const int32_t before = storesUnderway();
	LogCapture errors;
	slow.store(folder.native("save.kept"), folder.native("save.kept.new"), bytesOf("damaged"));
	slow.waitIdle();
	ASSERT_EQ(1u, errors.lines().size());
	ASSERT_EQ(before, storesUnderway());

	slow.remove(folder.native("save"), nullptr, { folder.native("save.kept") });
	EXPECT_EQ(before, storesUnderway());
	slow.waitIdle();
	EXPECT_EQ(before, storesUnderway());
	EXPECT_EQ("damaged", readFile(folder.native("save")));
	EXPECT_EQ((std::map<std::string, bool>{ { "save", false }, { "save.kept", true } }), slow.pendingIn(folder.native()));

	std::filesystem::remove(folder.native("save.kept"));
	EXPECT_TRUE(slow.finish());
	EXPECT_EQ("damaged", readFile(folder.native("save.kept")));
	EXPECT_FALSE(korvane::test::nativeExists(folder.native("save")));
	EXPECT_EQ(before, storesUnderway());
	EXPECT_EQ(1u, errors.lines().size());
}

// A listing is one view of the folder and of the stores pending: a file the writer has put in place
// but not yet let go of is listed once, one to be removed is not, though still on the disk, and one
// kept behind a folder at its name is. Taken again and again while the writer's thread completes
// stores and removals, it always shows the newest state handed over.
TEST_F(StoreWriterTest, AListingIsOneViewOfTheFolderAndTheStoresPending)
{
	StoreWriter viewed{ StoreWriter::LastRetry };
	std::mutex lock;
	std::condition_variable changed;
	bool written = false;
	bool go = false;
	const StoreWriter::Write writeThenHold = [&](const std::string& path, const std::string& temporaryPath, const std::vector<uint8_t>& bytes,
												 std::wstring& outReason) {
		const bool stored = StoreWriter::writeDurably(path, temporaryPath, bytes, outReason);
		std::unique_lock<std::mutex> hold(lock);
		written = true;
		changed.notify_all();
		changed.wait(hold, [&] { return go; });
		return stored;
	};
	std::filesystem::create_directory(folder.native("behind"));
	viewed.store(folder.native("behind"), folder.native("behind.new"), bytesOf("kept"));
	viewed.waitIdle();
	viewed.store(folder.native("new"), folder.native("new.new"), bytesOf("new"), nullptr, writeThenHold);
	viewed.remove(folder.native("shared"));
	{
		std::unique_lock<std::mutex> hold(lock);
		ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(60), [&] { return written; }));
	}
	EXPECT_EQ("new", readFile(folder.native("new")));
	EXPECT_EQ("shared", readFile(folder.native("shared")));
	EXPECT_EQ((std::vector<std::string>{ "behind", "new" }), viewed.filesIn(folder.native()));
	{
		std::lock_guard<std::mutex> hold(lock);
		go = true;
		changed.notify_all();
	}
	viewed.waitIdle();
	EXPECT_EQ((std::vector<std::string>{ "behind", "new" }), viewed.filesIn(folder.native()));
	std::filesystem::remove(folder.native("behind"));
	EXPECT_TRUE(viewed.finish());
	EXPECT_EQ((std::vector<std::string>{ "behind", "new" }), viewed.filesIn(folder.native()));

	// Many files, so that reading the folder takes a while: the writer ends stores meanwhile.
	std::filesystem::create_directory(folder.native("many"));
	const size_t many = 1000;
	for (size_t i = 0; i < many; ++i)
		writeFile(folder.native("many/file" + std::to_string(i)), "");
	const auto shows = [&](const char* present, const char* absent) {
		const std::vector<std::string> files = viewed.filesIn(folder.native("many"));
		return files.size() == many + 1 && std::binary_search(files.begin(), files.end(), present) && !std::binary_search(files.begin(), files.end(), absent);
	};
	for (int i = 0; i < 100; ++i)
	{
		SCOPED_TRACE("round " + std::to_string(i));
		viewed.store(folder.native("many/b"), folder.native("many/b.new"), bytesOf("b"));
		viewed.remove(folder.native("many/a"));
		for (int look = 0; look < 3; ++look)
			ASSERT_TRUE(shows("b", "a"));
		viewed.store(folder.native("many/a"), folder.native("many/a.new"), bytesOf("a"));
		viewed.remove(folder.native("many/b"));
		for (int look = 0; look < 3; ++look)
			ASSERT_TRUE(shows("a", "b"));
	}
	viewed.waitIdle();
	EXPECT_EQ("a", readFile(folder.native("many/a")));
	EXPECT_FALSE(korvane::test::nativeExists(folder.native("many/b")));
}

// An exception thrown while a file is written (an allocation that fails, a write that throws)
// fails that store alone: it is kept, said on the log with what was thrown, and written at its
// retry. An answer that throws is said on the log, and the other callers still learn the result.
// The writer's thread goes on through all of it.
TEST_F(StoreWriterTest, AnExceptionOnTheWritersThreadFailsOnlyWhatThrew)
{
	struct Case
	{
		const char* what;
		std::function<void()> raise;
		std::wstring reason;
	};
	const Case cases[] = {
		{ "out of memory", [] { throw std::bad_alloc(); }, L"writing it threw an exception (std::bad_alloc)" },
		{ "a runtime error", [] { throw std::runtime_error("the cable came loose"); }, L"writing it threw an exception (the cable came loose)" },
		{ "no std::exception", [] { throw 7; }, L"writing it threw an exception" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		LogCapture errors;
		LogCapture infos(log::info);
		int32_t throws = 1;
		const StoreWriter::Write write = [&](const std::string& path, const std::string& temporaryPath, const std::vector<uint8_t>& bytes, std::wstring& outReason) {
			if (throws-- > 0)
				c.raise();
			return StoreWriter::writeDurably(path, temporaryPath, bytes, outReason);
		};
		writer.store(folder.native("save"), folder.native("save.new"), bytesOf(c.what), answers.done(c.what), write);
		writer.waitIdle();
		EXPECT_TRUE(writer.finish());
		EXPECT_EQ(c.what, readFile(folder.native("save")));
		EXPECT_EQ(std::string(c.what) + " failed", answers.get().back()) << "the caller learns the first try";
		const std::wstring file = L"\"" + folder.wide("save") + L"\"";
		EXPECT_EQ((std::vector<std::wstring>{ L"Storing " + file + L" failed; " + c.reason + L"; kept, and tried again later and at the end" }), errors.lines());
		EXPECT_EQ((std::vector<std::wstring>{ L"Storing " + file + L" succeeded once tried again" }), infos.lines());
	}

	LogCapture errors;
	ASSERT_NO_FATAL_FAILURE(holdTheFirstStore());
	writer.store(folder.native("account"), folder.native("account.new"), bytesOf("2"), [](bool) { throw std::runtime_error("the caller is gone"); }, disk.write());
	store("account", "3");
	disk.open();
	writer.waitIdle();
	EXPECT_EQ("3", readFile(folder.native("account")));
	const std::vector<std::string> all = answers.get();
	EXPECT_EQ((std::vector<std::string>{ "account 1 stored", "account 3 stored" }), std::vector<std::string>(all.end() - 2, all.end()));
	EXPECT_EQ((std::vector<std::wstring>{ L"Answering the store of \"" + folder.wide("account") + L"\" failed; the answer threw an exception (the caller is gone)" }),
		errors.lines());
}

// A store the disk refuses to make, a read-only one or a folder the player may not write, is said
// on the log with the system's reason, and written once the disk takes it.
TEST_F(StoreWriterTest, ARefusedStoreIsSaidWithTheSystemsReason)
{
	StoreWriter slow{ StoreWriter::LastRetry };
	for (const auto& [error, reason] : { std::pair<int, std::wstring>{ EROFS, L"Read-only file system" }, { EACCES, L"Permission denied" } })
	{
		SCOPED_TRACE(core::wideToNative(reason));
		korvane::test::refuseNewFiles(error);
		LogCapture errors;
		slow.store(folder.native("refused"), folder.native("refused.new"), bytesOf("settings"));
		slow.waitIdle();
		EXPECT_EQ((std::vector<std::wstring>{ L"Storing \"" + folder.wide("refused") + L"\" failed; its new file cannot be made (" + reason +
			L"); kept, and tried again later and at the end" }), errors.lines());
		korvane::test::refuseNewFiles(0);
		EXPECT_TRUE(slow.finish());
		EXPECT_EQ("settings", readFile(folder.native("refused")));
		std::filesystem::remove(folder.native("refused"));
	}
}

// A file being written at the deadline with a newer store of it waiting is one file not written in
// time: said once. The newest bytes still reach the disk once it answers.
TEST_F(StoreWriterTest, AFileLateWithANewerStoreWaitingIsSaidOnce)
{
	LogCapture errors;
	disk.close();
	store("settings", "loud");
	ASSERT_TRUE(disk.waitForWrites(1));
	store("settings", "quiet");
	EXPECT_FALSE(writer.finish(std::chrono::steady_clock::now()));
	EXPECT_EQ((std::vector<std::wstring>{ L"Storing \"" + folder.wide("settings") + L"\" failed; not written in time; its newest state may be lost" }),
		errors.lines());
	EXPECT_EQ((std::vector<std::string>{ folder.native("settings") }), writer.waitingFiles());
	disk.open();
	writer.waitIdle();
	EXPECT_EQ("quiet", readFile(folder.native("settings")));
}

// An end by a deadline gives up what failed again and leaves to the writer what is still being
// written or due, saying each on the log. Whoever asks learns the files not on the disk while the
// writer's thread waits on it, and until they are written.
TEST_F(StoreWriterTest, AnEndByADeadlineNamesWhatIsNotWritten)
{
	StoreWriter slow{ StoreWriter::LastRetry };
	LogCapture errors;
	std::filesystem::create_directory(folder.native("save"));
	slow.store(folder.native("save"), folder.native("save.new"), bytesOf("won"));
	slow.waitIdle();
	disk.close();
	slow.store(folder.native("account"), folder.native("account.new"), bytesOf("1"), nullptr, disk.write());
	ASSERT_TRUE(disk.waitForWrites(1));
	slow.store(folder.native("settings"), folder.native("settings.new"), bytesOf("quiet"));

	EXPECT_FALSE(slow.finish(std::chrono::steady_clock::now()));
	const std::wstring late = L"\" failed; not written in time; its newest state may be lost";
	const std::vector<std::wstring> lines = errors.lines();
	ASSERT_EQ(4u, lines.size());
	EXPECT_EQ(L"Storing \"" + folder.wide("account") + late, lines[1]);
	EXPECT_EQ(L"Storing \"" + folder.wide("save") + late, lines[2]);
	EXPECT_EQ(L"Storing \"" + folder.wide("settings") + late, lines[3]);
	EXPECT_EQ((std::vector<std::string>{ folder.native("account"), folder.native("save"), folder.native("settings") }), slow.waitingFiles());

	disk.open();
	slow.waitIdle();
	EXPECT_EQ("1", readFile(folder.native("account")));
	EXPECT_EQ("quiet", readFile(folder.native("settings")));
	EXPECT_EQ((std::vector<std::string>{ folder.native("save") }), slow.waitingFiles()) << "failed again, and waiting for its retry";
	EXPECT_FALSE(slow.finish());
	EXPECT_EQ((std::vector<std::string>{ folder.native("save") }), slow.waitingFiles()) << "given up";

	std::filesystem::remove(folder.native("save"));
	slow.store(folder.native("save"), folder.native("save.new"), bytesOf("won"));
	EXPECT_TRUE(slow.finish());
	EXPECT_TRUE(slow.waitingFiles().empty());
}

}
