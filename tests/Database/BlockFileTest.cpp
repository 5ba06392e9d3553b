/*
 * Checks a file that stores numbered blocks behind a fixed header, both through its interface and
 * byte by byte on disk. The header has 12 bytes of magic, version and count, then 65536 bytes for
 * records of id, offset and size; block data follows from byte 65548. Blocks are written and read
 * through streams, and a write takes effect when its stream is closed or released. Many tests
 * close the file and open it with a second object, so that the answers come from disk and not from
 * memory. Damage is made by changing the bytes between those two steps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/FileSystemTestSupport.h"
#include "Core/Io/IStream.h"
#include "Database/Compact/BlockFile.h"
#include "CompactTestSupport.h"

namespace korvane::db
{
namespace
{

using test::readFile;
using test::writeFile;
using compacttest::le32;
using compacttest::putLe32;
using compacttest::readAll;

// Returns false both for a refused stream and for a short write. The close is what enters the new
// copy in the table, so a block can be read back straight after this call.
bool writeBlock(BlockFile* blockFile, uint32_t id, const std::string& bytes)
{
	Ref<IStream> stream = blockFile->writeStream(id);
	if (!stream)
		return false;
	const bool written = stream->write(bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size());
	stream->close();
	return written;
}

// The marker keeps a refused stream apart from a block that exists but is empty, which gives "".
std::string readBlock(BlockFile* blockFile, uint32_t id)
{
	Ref<IStream> stream = blockFile->readStream(id);
	if (!stream)
		return "<null>";
	const std::string bytes = readAll(stream);
	stream->close();
	return bytes;
}

// Each test gets a folder of its own and one file name in two forms: a path for the block file and
// a native string for looking at the bytes directly.
class BlockFileTest : public ::testing::Test
{
protected:
	test::TempFolder m_folder;

	std::string native() const { return m_folder.native("blocks.kbf"); }

	Path path() const { return m_folder.path("blocks.kbf"); }

	void SetUp() override { ASSERT_TRUE(m_folder.valid()); }
};

TEST_F(BlockFileTest, CreatedFileIsExactlyAnEmptyHeader)
{
	Ref<BlockFile> blockFile = new BlockFile();
	ASSERT_TRUE(blockFile->create(path(), false));
	blockFile->close();

	const std::string bytes = readFile(native());
	// 4 bytes of magic, 4 of version, 4 of count and 65536 of table make 65548.
	ASSERT_EQ(65548u, bytes.size());
	EXPECT_EQ("KLBK", bytes.substr(0, 4));
	EXPECT_EQ(1u, le32(bytes, 4));
	EXPECT_EQ(0u, le32(bytes, 8));
	EXPECT_EQ(std::string(65536, '\0'), bytes.substr(12));
}

TEST_F(BlockFileTest, CreateReplacesAnExistingFile)
{
	// Longer than a header, so remains of the old content would show in the size.
	writeFile(native(), std::string(100000, 'x'));
	Ref<BlockFile> blockFile = new BlockFile();
	ASSERT_TRUE(blockFile->create(path(), false));
	blockFile->close();
	EXPECT_EQ(65548u, readFile(native()).size());
}

TEST_F(BlockFileTest, FreshFileOpensWithAnEmptyTable)
{
	Ref<BlockFile> created = new BlockFile();
	ASSERT_TRUE(created->create(path(), false));
	created->close();

	Ref<BlockFile> blockFile = new BlockFile();
	// The second argument asks for read-only access; here the file is opened for writing.
	ASSERT_TRUE(blockFile->open(path(), false, false));
	EXPECT_TRUE(blockFile->getBlocks().empty());
	EXPECT_EQ(nullptr, blockFile->readStream(1).ptr());
	// Ids start at 1 in a file without blocks.
	EXPECT_EQ(1u, blockFile->newBlockId());
	blockFile->close();
}

TEST_F(BlockFileTest, NewIdsFollowTheLargestId)
{
	struct Case
	{
		uint32_t dropped;
		uint32_t expected;
	};
	// Only a dropped id at the top of the range is handed out again.
	const Case cases[] = { { 3, 3 }, { 2, 4 }, { 1, 4 }, { 7, 4 } };
	for (const Case& c : cases)
	{
		Ref<BlockFile> blockFile = new BlockFile();
		ASSERT_TRUE(blockFile->create(path(), false));
		EXPECT_EQ(1u, blockFile->newBlockId());
		EXPECT_EQ(2u, blockFile->newBlockId());
		EXPECT_EQ(3u, blockFile->newBlockId());
		blockFile->dropBlockId(c.dropped);
		EXPECT_EQ(c.expected, blockFile->newBlockId()) << "dropped " << c.dropped;
		blockFile->close();
	}
}

TEST_F(BlockFileTest, RewrittenBlockKeepsBothCopiesAndReadsTheLast)
{
	Ref<BlockFile> blockFile = new BlockFile();
	ASSERT_TRUE(blockFile->create(path(), false));
	const uint32_t id = blockFile->newBlockId();
	// Each write appends its bytes at the end and moves the record to them; the earlier copy stays
	// in the file unused.
	ASSERT_TRUE(writeBlock(blockFile, id, "first copy"));
	ASSERT_TRUE(writeBlock(blockFile, id, "second"));
	EXPECT_EQ("second", readBlock(blockFile, id));
	blockFile->close();

	const std::string bytes = readFile(native());
	EXPECT_EQ(65548u + 10 + 6, bytes.size());
	EXPECT_EQ("first copysecond", bytes.substr(65548));

	Ref<BlockFile> reopened = new BlockFile();
	ASSERT_TRUE(reopened->open(path(), true, false));
	EXPECT_EQ("second", readBlock(reopened, id));
	const std::vector<BlockFile::Block> blocks = reopened->getBlocks();
	ASSERT_EQ(1u, blocks.size());
	// The second copy starts after the ten bytes of "first copy", at 65558.
	EXPECT_EQ(65548 + 10, blocks[0].offset);
	EXPECT_EQ(6, blocks[0].size);
	reopened->close();
}

TEST_F(BlockFileTest, BlockClosedWithoutWritesIsEmpty)
{
	Ref<BlockFile> blockFile = new BlockFile();
	ASSERT_TRUE(blockFile->create(path(), false));
	const uint32_t id = blockFile->newBlockId();
	ASSERT_TRUE(writeBlock(blockFile, id, "data"));
	// A stream closed without data still replaces the record, so the four earlier bytes are no
	// longer seen.
	ASSERT_TRUE(writeBlock(blockFile, id, ""));
	EXPECT_EQ("", readBlock(blockFile, id));
	blockFile->close();
}

TEST_F(BlockFileTest, WriteStreamReleasedWithoutCloseRecordsItsBlock)
{
	Ref<BlockFile> blockFile = new BlockFile();
	ASSERT_TRUE(blockFile->create(path(), false));
	const uint32_t id = blockFile->newBlockId();
	ASSERT_TRUE(writeBlock(blockFile, id, "old"));
	{
		// The scope ends the stream through its last reference, with no call to close.
		Ref<IStream> stream = blockFile->writeStream(id);
		ASSERT_TRUE(stream);
		ASSERT_EQ(3, stream->write("new", 3));
		// Until the stream ends, readers see the previous copy.
		EXPECT_EQ("old", readBlock(blockFile, id));
	}
	EXPECT_EQ("new", readBlock(blockFile, id));

	// The next write stream is not refused: the released one gave the file back.
	ASSERT_TRUE(writeBlock(blockFile, id, "newer"));
	blockFile->close();

	Ref<BlockFile> reopened = new BlockFile();
	// Read from disk, which shows that the copy written after the release also reached the table
	// there.
	ASSERT_TRUE(reopened->open(path(), true, false));
	EXPECT_EQ("newer", readBlock(reopened, id));
	reopened->close();
}

TEST_F(BlockFileTest, SecondWriteStreamIsRefusedWhileOneIsOpen)
{
	Ref<BlockFile> blockFile = new BlockFile();
	ASSERT_TRUE(blockFile->create(path(), false));
	const uint32_t a = blockFile->newBlockId();
	const uint32_t b = blockFile->newBlockId();

	// The limit is one write stream for the whole file, not one per block: b is refused although a
	// is the block being written.
	Ref<IStream> first = blockFile->writeStream(a);
	ASSERT_TRUE(first);
	{
		test::LogCapture errors;
		EXPECT_EQ(nullptr, blockFile->writeStream(b).ptr());
		// The refusal is logged, with exactly one line.
		EXPECT_EQ(1u, errors.lines().size());
	}
	first->close();
	EXPECT_TRUE(writeBlock(blockFile, b, "b"));
	blockFile->close();
}

TEST_F(BlockFileTest, StreamsOfUnknownBlocksAreNull)
{
	Ref<BlockFile> blockFile = new BlockFile();
	ASSERT_TRUE(blockFile->create(path(), false));
	// An id that newBlockId never gave out has no record, and writing does not create one.
	EXPECT_EQ(nullptr, blockFile->readStream(5).ptr());
	EXPECT_EQ(nullptr, blockFile->writeStream(5).ptr());
	blockFile->close();
}

TEST_F(BlockFileTest, DroppedBlockLeavesItsBytesAndUnknownDropChangesNothing)
{
	Ref<BlockFile> blockFile = new BlockFile();
	ASSERT_TRUE(blockFile->create(path(), false));
	const uint32_t a = blockFile->newBlockId();
	const uint32_t b = blockFile->newBlockId();
	ASSERT_TRUE(writeBlock(blockFile, a, "aaaa"));
	ASSERT_TRUE(writeBlock(blockFile, b, "bb"));

	// An unknown id is ignored and both records stay.
	blockFile->dropBlockId(77);
	EXPECT_EQ(2u, blockFile->getBlocks().size());

	blockFile->dropBlockId(a);
	EXPECT_EQ("<null>", readBlock(blockFile, a));
	EXPECT_EQ("bb", readBlock(blockFile, b));
	blockFile->close();

	const std::string bytes = readFile(native());
	// Dropping removes the record but not the data, so the file does not shrink.
	EXPECT_EQ("aaaabb", bytes.substr(65548));
	EXPECT_EQ(1u, le32(bytes, 8));
	// The record of b now stands in the first place, at byte 12, so the table has no gap where a
	// was.
	EXPECT_EQ(b, le32(bytes, 12));
}

TEST_F(BlockFileTest, HeaderReachesDiskAtCloseOrAfterEveryBlockWithFlushAlways)
{
	for (const bool flushAlways : { false, true })
	{
		Ref<BlockFile> blockFile = new BlockFile();
		ASSERT_TRUE(blockFile->create(path(), flushAlways));
		const uint32_t id = blockFile->newBlockId();
		ASSERT_TRUE(writeBlock(blockFile, id, "payload"));

		// Read while the block file is still open. Without flushing the count on disk is still 0,
		// although the block can already be written and read through the object.
		const std::string before = readFile(native());
		EXPECT_EQ(flushAlways ? 1u : 0u, le32(before, 8)) << "flushAlways " << flushAlways;
		blockFile->close();

		const std::string after = readFile(native());
		ASSERT_EQ(1u, le32(after, 8));
		// The first record holds the id at byte 12, the offset at 16 and the size at 20, here 7
		// for "payload".
		EXPECT_EQ(id, le32(after, 12));
		EXPECT_EQ(65548u, le32(after, 16));
		EXPECT_EQ(7u, le32(after, 20));
	}
}

TEST_F(BlockFileTest, ReadOnlyFileGivesNoWriteStreamAndStaysUnchanged)
{
	Ref<BlockFile> blockFile = new BlockFile();
	ASSERT_TRUE(blockFile->create(path(), false));
	const uint32_t id = blockFile->newBlockId();
	ASSERT_TRUE(writeBlock(blockFile, id, "payload"));
	blockFile->close();
	const std::string before = readFile(native());

	Ref<BlockFile> readOnly = new BlockFile();
	ASSERT_TRUE(readOnly->open(path(), true, false));
	EXPECT_EQ(nullptr, readOnly->writeStream(id).ptr());
	// The result does not matter; the call tries to change the table so that the close below would
	// have something to save if it wrongly wrote.
	readOnly->newBlockId();
	readOnly->close();
	EXPECT_EQ(before, readFile(native()));
}

TEST_F(BlockFileTest, TableHoldsAtMostTheBlocksTheHeaderHasRoomFor)
{
	Ref<BlockFile> blockFile = new BlockFile();
	ASSERT_TRUE(blockFile->create(path(), false));
	// A record takes 12 bytes, so 65536 bytes hold 5461 of them with 4 left over.
	for (uint32_t i = 1; i <= 5461; ++i)
		ASSERT_EQ(i, blockFile->newBlockId());
	// 0 means that there is no room; it is never a valid id, as ids start at 1.
	EXPECT_EQ(0u, blockFile->newBlockId());
	ASSERT_TRUE(writeBlock(blockFile, 5461, "last"));
	blockFile->close();

	const std::string bytes = readFile(native());
	EXPECT_EQ(5461u, le32(bytes, 8));
	EXPECT_EQ("last", bytes.substr(65548));

	Ref<BlockFile> reopened = new BlockFile();
	ASSERT_TRUE(reopened->open(path(), true, false));
	EXPECT_EQ("last", readBlock(reopened, 5461));
	// This block got an id but no data, and reads as empty rather than as missing.
	EXPECT_EQ("", readBlock(reopened, 1));
	reopened->close();
}

TEST_F(BlockFileTest, MissingFileFailsToOpen)
{
	// Opening for writing must not create the file either; that is left to create.
	for (const bool readOnly : { false, true })
	{
		test::LogCapture errors;
		Ref<BlockFile> blockFile = new BlockFile();
		EXPECT_FALSE(blockFile->open(path(), readOnly, false));
		EXPECT_EQ(1u, errors.lines().size());
		EXPECT_FALSE(test::nativeExists(native()));
	}
}

// A valid file with blocks 1 ("one") and 2 ("two"), then one change to its bytes per case.
TEST_F(BlockFileTest, DamagedHeaderFailsToOpenWithAnErrorLine)
{
	struct Case
	{
		const char* name;
		// A plain function pointer is enough, since the lambdas below capture nothing.
		void (*damage)(std::string& bytes);
	};
	// The second record starts at byte 24, so writing 1 there repeats the first id. Two records
	// end at byte 36, which puts byte 40000 in the part that must stay zero. The count 5462 is one
	// above the limit, and 65547 bytes are one short of a full header.
	const Case cases[] = {
		{ "magic", [](std::string& b) { b[0] = 'X'; } },
		{ "version 2", [](std::string& b) { putLe32(b, 4, 2); } },
		{ "count above the header's room", [](std::string& b) { putLe32(b, 8, 5462); } },
		{ "count of all ones", [](std::string& b) { putLe32(b, 8, 0xffffffffu); } },
		{ "id twice", [](std::string& b) { putLe32(b, 24, 1); } },
		{ "id 0", [](std::string& b) { putLe32(b, 12, 0); } },
		{ "padding not zero", [](std::string& b) { b[40000] = 1; } },
		{ "truncated header", [](std::string& b) { b.resize(65547); } },
		{ "only the magic", [](std::string& b) { b.resize(4); } },
		{ "empty", [](std::string& b) { b.clear(); } },
	};

	Ref<BlockFile> blockFile = new BlockFile();
	ASSERT_TRUE(blockFile->create(path(), false));
	ASSERT_EQ(1u, blockFile->newBlockId());
	ASSERT_EQ(2u, blockFile->newBlockId());
	ASSERT_TRUE(writeBlock(blockFile, 1, "one"));
	ASSERT_TRUE(writeBlock(blockFile, 2, "two"));
	blockFile->close();
	const std::string valid = readFile(native());
	ASSERT_EQ(65548u + 6, valid.size());

	for (const Case& c : cases)
	{
		// Each case starts from the valid bytes, so damage does not add up.
		std::string bytes = valid;
		c.damage(bytes);
		writeFile(native(), bytes);
		for (const bool readOnly : { true, false })
		{
			test::LogCapture errors;
			Ref<BlockFile> damaged = new BlockFile();
			EXPECT_FALSE(damaged->open(path(), readOnly, false)) << c.name;
			EXPECT_EQ(1u, errors.lines().size()) << c.name;
			// Closing after a failed open has to be harmless, also in write mode, as the
			// comparison of the bytes below confirms.
			damaged->close();
		}
		// A failed open leaves the file alone.
		EXPECT_EQ(bytes, readFile(native())) << c.name;
	}

	// The control: the unchanged bytes do open, so the failures above come from the damage alone.
	writeFile(native(), valid);
	Ref<BlockFile> intact = new BlockFile();
	ASSERT_TRUE(intact->open(path(), true, false));
	EXPECT_EQ("two", readBlock(intact, 2));
	intact->close();
}

// Records: block 1 at bytes 12 (id), 16 (offset), 20 (size); block 2 at 24, 28, 32.
TEST_F(BlockFileTest, RecordOutsideTheFileFailsOnlyItsOwnBlock)
{
	struct Case
	{
		const char* name;
		void (*damage)(std::string& bytes);
		uint32_t damagedId;
	};
	// The blocks lie at 65548 and 65551 with 3 bytes each, and the file ends at 65554. A size of 4
	// for block 2 passes the end by one byte. 0xfffffffe is -2 as a signed size, and 0x7fffffff
	// added to the offset goes past the signed 32-bit range, so a plain sum could wrap round.
	const Case cases[] = {
		{ "offset beyond the end", [](std::string& b) { putLe32(b, 16, uint32_t(b.size())); }, 1 },
		{ "size beyond the end", [](std::string& b) { putLe32(b, 32, 4); }, 2 },
		{ "negative size", [](std::string& b) { putLe32(b, 20, 0xfffffffeu); }, 1 },
		{ "offset inside the header", [](std::string& b) { putLe32(b, 16, 100); }, 1 },
		{ "negative offset", [](std::string& b) { putLe32(b, 28, 0x80000000u); }, 2 },
		{ "size of all but one byte", [](std::string& b) { putLe32(b, 20, 0x7fffffffu); }, 1 },
	};

	Ref<BlockFile> blockFile = new BlockFile();
	ASSERT_TRUE(blockFile->create(path(), false));
	ASSERT_EQ(1u, blockFile->newBlockId());
	ASSERT_EQ(2u, blockFile->newBlockId());
	ASSERT_TRUE(writeBlock(blockFile, 1, "one"));
	ASSERT_TRUE(writeBlock(blockFile, 2, "two"));
	blockFile->close();
	const std::string valid = readFile(native());

	for (const Case& c : cases)
	{
		std::string bytes = valid;
		c.damage(bytes);
		writeFile(native(), bytes);
		// The other block must stay readable while its neighbour's record is bad.
		const uint32_t soundId = c.damagedId == 1 ? 2 : 1;
		// Read-only goes first, because the pass in write mode stores a new copy and so changes
		// the file prepared for this case.
		for (const bool readOnly : { true, false })
		{
			Ref<BlockFile> damaged = new BlockFile();
			{
				test::LogCapture errors;
				ASSERT_TRUE(damaged->open(path(), readOnly, false)) << c.name;
				// A bad record is not reported at open. The one line comes when the damaged block
				// is asked for, and reading the sound block before it adds none.
				EXPECT_TRUE(errors.lines().empty()) << c.name;
				EXPECT_EQ(soundId == 1 ? "one" : "two", readBlock(damaged, soundId)) << c.name;
				EXPECT_TRUE(errors.lines().empty()) << c.name;
				EXPECT_EQ("<null>", readBlock(damaged, c.damagedId)) << c.name;
				EXPECT_EQ(1u, errors.lines().size()) << c.name;
			}
			// Writing the block again gives it a sound copy.
			if (!readOnly)
			{
				ASSERT_TRUE(writeBlock(damaged, c.damagedId, "new")) << c.name;
				EXPECT_EQ("new", readBlock(damaged, c.damagedId)) << c.name;
			}
			damaged->close();
		}
	}
}

TEST_F(BlockFileTest, BlockGivenAnIdButNeverWrittenOpensAsEmpty)
{
	Ref<BlockFile> blockFile = new BlockFile();
	// Flushing after every block puts the record without data on disk beside a written one.
	ASSERT_TRUE(blockFile->create(path(), true));
	const uint32_t unwritten = blockFile->newBlockId();
	const uint32_t written = blockFile->newBlockId();
	ASSERT_TRUE(writeBlock(blockFile, written, "x"));
	blockFile->close();

	Ref<BlockFile> reopened = new BlockFile();
	ASSERT_TRUE(reopened->open(path(), true, false));
	// A record that never got data must not be taken for a damaged one: it gives an empty stream,
	// not null.
	EXPECT_EQ("", readBlock(reopened, unwritten));
	EXPECT_EQ("x", readBlock(reopened, written));
	reopened->close();
}

}
}
