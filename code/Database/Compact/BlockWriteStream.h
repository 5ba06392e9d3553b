#pragma once

#include <cstdint>
#include "Core/Io/IStream.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::db
{

class BlockFile;

/*! Appends one new copy of a block to its block file. The copy becomes the block's current one
 * when the stream is closed, or released without a close; until then readers see the previous
 * copy, and after a failed write the previous copy stays.
 */
class BlockWriteStream : public IStream
{
	KORVANE_RTTI_CLASS;

public:
	//! `offset` is the end of the file, where the copy starts.
	BlockWriteStream(BlockFile* blockFile, IStream* fileStream, uint32_t blockId, int32_t offset);

	~BlockWriteStream() override;

	void close() override;

	bool canRead() override;

	bool canWrite() override;

	bool canSeek() override;

	int32_t tell() override;

	int32_t available() override;

	int32_t seek(SeekOriginType origin, int32_t offset) override;

	int32_t read(void* block, int32_t count) override;

	int32_t write(const void* block, int32_t count) override;

	void flush() override;

private:
	Ref<BlockFile> m_blockFile;
	Ref<IStream> m_fileStream;
	uint32_t m_blockId;
	int32_t m_offset;
	int32_t m_written = 0;
	bool m_failed = false;
};

}
