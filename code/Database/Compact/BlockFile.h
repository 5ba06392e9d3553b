#pragma once

#include <cstdint>
#include <vector>
#include "Core/Io/IStream.h"
#include "Core/Io/Path.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Thread/Semaphore.h"

namespace korvane::db
{

/*! One file of numbered blocks behind a header of fixed size. Writing a block appends a whole
 * new copy at the end of the file; the header maps each block id to its current copy. Nothing is
 * moved or reclaimed: the file only grows.
 *
 * Header, little-endian 32-bit integers: magic "KBLK" (first letter most significant), version 1,
 * block count, then id, offset and size per block; zero-padded to HeaderSize bytes.
 *
 * The file reaches the disk (fsync) once per commit with flush-always, and at close, never per
 * block: at close the blocks first, then the header that points at them, so that a power cut
 * never leaves a header on disk whose index copy is not. Without flush-always the header on
 * disk changes only at close, so a commit has nothing to make lasting before then.
 */
class BlockFile : public Object
{
	KORVANE_RTTI_CLASS;

public:
	struct Block
	{
		uint32_t id;
		int32_t offset;
		int32_t size;
	};

	static constexpr uint32_t Magic = (uint32_t('K') << 24) | (uint32_t('B') << 16) | (uint32_t('L') << 8) | uint32_t('K');
	static constexpr uint32_t Version = 1;
	static constexpr int32_t HeaderSize = 12 + 65536;
	static constexpr uint32_t MaxBlockCount = (HeaderSize - 12) / 12;

	BlockFile();

	//! Releases the file without writing a dirty header; owners close first.
	~BlockFile() override;

	//! Replaces any file at the path with an empty block file.
	bool create(const Path& fileName, bool flushAlways);

	/*! Fails, with an error line, when the file is missing, not a block file of this version,
	 * or its table is damaged (a count beyond the header, an id 0 or twice, padding not zero).
	 * A record whose copy lies outside the file fails only its own block.
	 */
	bool open(const Path& fileName, bool readOnly, bool flushAlways);

	//! Brings the blocks and a dirty header to the disk, in that order, and closes the file.
	void close();

	//! With flush-always, brings what was written since the last time to the disk; once per commit.
	void commit();

	/*! From now on the header is written only at close, after the blocks reached the disk: for
	 * the last blocks before a close (the index), which a header must never point at too early.
	 */
	void holdHeader();

	//! 0 when the header has no room for another block (or the ids are used up).
	uint32_t newBlockId();

	void dropBlockId(uint32_t blockId);

	/*! The block's current copy, through a handle of its own; null when there is no such block,
	 * and null with an error line when its record points outside the file.
	 */
	Ref<IStream> readStream(uint32_t blockId);

	/*! A stream that appends a new copy of the block. The block's record moves to the new copy
	 * when the stream closes (or is released), so readers see the previous copy until then.
	 * Null when the block does not exist, the file is read-only or another write stream is open.
	 */
	Ref<IStream> writeStream(uint32_t blockId);

	void writeHeader();

	//! Guards the block table; the compact provider holds it around its index work too.
	Semaphore& getLock() { return m_lock; }

	//! The table as the header will list it.
	std::vector<Block> getBlocks();

private:
	friend class BlockWriteStream;

	Path m_fileName;
	//! Guards the block table, the file stream's position and the header and writing flags.
	Semaphore m_lock;
	Ref<IStream> m_fileStream;
	std::vector<Block> m_blocks;
	bool m_flushAlways = false;
	bool m_headerDirty = false;
	bool m_headerHeld = false;
	//! Bytes written since the file last reached the disk.
	bool m_unsynced = false;
	bool m_writing = false;

	Block* findBlock(uint32_t blockId);

	void sync();

	//! Called by the write stream when it ends; `complete` is false after a failed write.
	void endWrite(IStream* fileStream, uint32_t blockId, int32_t offset, int32_t size, bool complete);
};

}
