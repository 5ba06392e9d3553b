/*
 * Keeps a table of block records in memory and appends block contents to one file, with the table
 * saved in a header at its front. create or open comes first; writeStream then hands out a stream
 * at the end of the file, which reports back through endWrite, and that moves the block's record
 * to the new copy. Reads use a separate file handle, so they leave the write position alone.
 * Methods take the lock and some call each other while holding it, as close does with writeHeader,
 * so the lock must be re-entrant.
 */
#include "Database/Compact/BlockFile.h"

#include <algorithm>
#include "Core/Io/AccessMode.h"
#include "Core/Io/FileSystem.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Io/ReadExact.h"
#include "Core/Io/Reader.h"
#include "Core/Io/StreamStream.h"
#include "Core/Io/Writer.h"
#include "Core/Log/Log.h"
#include "Core/Thread/ScopedLock.h"
#include "Database/Compact/BlockWriteStream.h"

namespace korvane::db
{
KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.BlockFile", BlockFile, Object)

BlockFile::BlockFile() = default;

BlockFile::~BlockFile() = default;

bool BlockFile::create(const Path& fileName, bool flushAlways)
{
	ScopedLock lock(m_lock);

	FileSystem& fileSystem = FileSystem::getInstance();
	if (fileSystem.exist(fileName) && !fileSystem.remove(fileName))
	{
		log::error << L"Block file create failed; unable to replace \"" << fileName.getPathName() << L"\"" << Endl;
		return false;
	}

	m_fileStream = fileSystem.open(fileName, OpenRead | OpenWrite);
	if (!m_fileStream)
	{
		log::error << L"Block file create failed; unable to create \"" << fileName.getPathName() << L"\"" << Endl;
		return false;
	}

	m_fileName = fileName;
	m_flushAlways = flushAlways;
	m_blocks.clear();
	m_writing = false;
	// The header goes out at once, so that the first block is appended behind it, at offset 65548
	// (12 + 65536).
	writeHeader();
	return true;
}

bool BlockFile::open(const Path& fileName, bool readOnly, bool flushAlways)
{
	ScopedLock lock(m_lock);

	FileSystem& fileSystem = FileSystem::getInstance();
	// create makes a new file with the same read-write flags, so a missing file is refused here
	// before opening could make an empty one.
	if (!readOnly && !fileSystem.exist(fileName))
	{
		log::error << L"Block file open failed; no file \"" << fileName.getPathName() << L"\"" << Endl;
		return false;
	}

	m_fileStream = fileSystem.open(fileName, readOnly ? OpenRead : (OpenRead | OpenWrite));
	if (!m_fileStream)
	{
		log::error << L"Block file open failed; unable to open \"" << fileName.getPathName() << L"\"" << Endl;
		return false;
	}

	// Every record is checked against the file's size before it is believed.
	const auto fail = [&](const wchar_t* reason) {
		log::error << L"Block file open failed; " << reason << L" in \"" << fileName.getPathName() << L"\"" << Endl;
		m_blocks.clear();
		m_fileStream->close();
		m_fileStream = nullptr;
		return false;
	};

	const int32_t fileSize = m_fileStream->seek(IStream::SeekEnd, 0);
	if (fileSize < 0 || m_fileStream->seek(IStream::SeekSet, 0) != 0)
		return fail(L"file cannot be sized");
	if (fileSize < HeaderSize)
		return fail(L"header is truncated");

	std::vector<uint8_t> header(HeaderSize);
	if (!readExact(m_fileStream, header.data(), HeaderSize))
		return fail(L"header cannot be read");

	Reader reader(new MemoryStream(header.data(), HeaderSize, true, false));
	uint32_t magic, version, count;
	reader >> magic >> version >> count;
	if (magic != Magic)
		return fail(L"not a block file");
	if (version != Version)
		return fail(L"unknown version");
	// Checked before the resize and the record reads, which both rely on the count; the limit is
	// 65536 / 12 = 5461 records.
	if (count > MaxBlockCount)
		return fail(L"block count beyond the header");

	// A record whose copy lies outside the file fails only its own block, when it is read.
	m_blocks.resize(count);
	for (Block& block : m_blocks)
	{
		reader >> block.id >> block.offset >> block.size;
		if (block.id == 0)
			return fail(L"block without id");
	}

	// Two blocks end the table at byte 36, and the bytes from there to 65547 must be zero; a full
	// table of 5461 ends at 65544 and leaves 4 bytes of padding.
	const size_t tableEnd = 12 + 12 * size_t(count);
	if (std::any_of(header.begin() + tableEnd, header.end(), [](uint8_t byte) { return byte != 0; }))
		return fail(L"damaged header padding");

	// Sorting brings equal ids side by side, 3, 1, 3 becoming 1, 3, 3, which adjacent_find needs;
	// the copy keeps m_blocks in file order.
	std::vector<Block> sorted = m_blocks;
	std::sort(sorted.begin(), sorted.end(), [](const Block& a, const Block& b) { return a.id < b.id; });
	if (std::adjacent_find(sorted.begin(), sorted.end(), [](const Block& a, const Block& b) { return a.id == b.id; }) != sorted.end())
		return fail(L"block id listed twice");

	if (m_fileStream->seek(IStream::SeekSet, HeaderSize) != HeaderSize)
		return fail(L"file cannot be positioned");

	m_fileName = fileName;
	m_flushAlways = flushAlways;
	m_headerDirty = false;
	m_writing = false;
	return true;
}

void BlockFile::close()
{
	ScopedLock lock(m_lock);
	if (!m_fileStream)
		return;
	// writeHeader marks the file unsynced again, so the sync after it is a second flush that
	// covers the header itself.
	if (m_headerDirty)
	{
		sync();
		writeHeader();
	}
	sync();
	m_fileStream->close();
	m_fileStream = nullptr;
	m_writing = false;
	m_headerHeld = false;
}

void BlockFile::commit()
{
	ScopedLock lock(m_lock);
	if (m_flushAlways)
		sync();
}

void BlockFile::holdHeader()
{
	ScopedLock lock(m_lock);
	m_headerHeld = true;
}

void BlockFile::sync()
{
	if (m_fileStream && m_unsynced)
		m_fileStream->flush();
	m_unsynced = false;
}

uint32_t BlockFile::newBlockId()
{
	ScopedLock lock(m_lock);
	if (m_blocks.size() >= MaxBlockCount)
		return 0;

	// Ids 1, 2 and 5 give 6: gaps are not refilled, though the largest id comes back into use once
	// its block is dropped.
	uint32_t largest = 0;
	for (const Block& block : m_blocks)
		largest = std::max(largest, block.id);
	// One more would wrap to 0, the value that means no id.
	if (largest == UINT32_MAX)
		return 0;

	const uint32_t id = largest + 1;
	m_blocks.push_back(Block{ id, 0, 0 });
	return id;
}

void BlockFile::dropBlockId(uint32_t blockId)
{
	ScopedLock lock(m_lock);
	auto it = std::find_if(m_blocks.begin(), m_blocks.end(), [=](const Block& block) { return block.id == blockId; });
	if (it != m_blocks.end())
		m_blocks.erase(it);
}

Ref<IStream> BlockFile::readStream(uint32_t blockId)
{
	ScopedLock lock(m_lock);
	const Block* block = findBlock(blockId);
	if (!block)
		return nullptr;

	Ref<IStream> stream = FileSystem::getInstance().open(m_fileName, OpenRead);
	if (!stream)
		return nullptr;

	// A block given an id but never written keeps offset 0 and size 0.
	const bool unwritten = block->offset == 0 && block->size == 0;
	const int32_t fileSize = stream->seek(IStream::SeekEnd, 0);
	// The sum is taken in 64 bits because offset plus size can exceed int32_t: 2147483000 + 1000
	// would overflow before the comparison with the file size.
	if (!unwritten && (block->offset < HeaderSize || block->size < 0 || int64_t(block->offset) + block->size > fileSize))
	{
		log::error << L"Block read failed; block " << block->id << L" lies outside \"" << m_fileName.getPathName() << L"\"" << Endl;
		return nullptr;
	}
	if (stream->seek(IStream::SeekSet, block->offset) < 0)
		return nullptr;
	return new StreamStream(stream, block->offset + block->size);
}

Ref<IStream> BlockFile::writeStream(uint32_t blockId)
{
	ScopedLock lock(m_lock);
	if (!m_fileStream || !m_fileStream->canWrite() || !findBlock(blockId))
		return nullptr;

	// The file has one write position.
	if (m_writing)
	{
		log::error << L"Block write failed; another block write stream is still open" << Endl;
		return nullptr;
	}

	const int32_t offset = m_fileStream->seek(IStream::SeekEnd, 0);
	if (offset < 0)
		return nullptr;

	// Stays set until endWrite, or until the file is closed, created or opened again, so the
	// offset just taken remains the start of this copy.
	m_writing = true;
	return new BlockWriteStream(this, m_fileStream, blockId, offset);
}

void BlockFile::writeHeader()
{
	ScopedLock lock(m_lock);
	if (!m_fileStream)
		return;

	// The whole fixed-size header is rewritten each time, so zeros cover records left from a
	// longer table; open refuses a file with anything else there.
	std::vector<uint8_t> header(HeaderSize, 0);
	Writer writer(new MemoryStream(header.data(), HeaderSize, false, true));
	writer << Magic << Version << uint32_t(m_blocks.size());
	for (const Block& block : m_blocks)
		writer << block.id << block.offset << block.size;

	if (m_fileStream->seek(IStream::SeekSet, 0) == 0)
		m_fileStream->write(header.data(), HeaderSize);
	// An open write stream appends: give it back the end of the file.
	m_fileStream->seek(IStream::SeekEnd, 0);
	m_headerDirty = false;
	m_unsynced = true;
}

std::vector<BlockFile::Block> BlockFile::getBlocks()
{
	ScopedLock lock(m_lock);
	return m_blocks;
}

// Call with the lock held. The pointer goes into m_blocks and may be invalid once a record is
// added or erased.
BlockFile::Block* BlockFile::findBlock(uint32_t blockId)
{
	for (Block& block : m_blocks)
	{
		if (block.id == blockId)
			return &block;
	}
	return nullptr;
}

void BlockFile::endWrite(IStream* fileStream, uint32_t blockId, int32_t offset, int32_t size, bool complete)
{
	ScopedLock lock(m_lock);

	// Closed (or created anew) while the stream was open: this stream's bytes belong to no table.
	if (fileStream != m_fileStream.ptr())
		return;
	m_writing = false;

	// After a failed write the block keeps its previous copy.
	Block* block = findBlock(blockId);
	// A block dropped while its stream was open has no record to move; the appended bytes stay in
	// the file unused.
	if (!complete || !block)
		return;
	block->offset = offset;
	block->size = size;
	m_unsynced = true;

	if (m_flushAlways && !m_headerHeld)
		writeHeader();
	else
		m_headerDirty = true;
}

}
