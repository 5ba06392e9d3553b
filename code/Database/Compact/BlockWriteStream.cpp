#include "Database/Compact/BlockWriteStream.h"

#include "Core/Thread/ScopedLock.h"
#include "Database/Compact/BlockFile.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.BlockWriteStream", BlockWriteStream, IStream)

BlockWriteStream::BlockWriteStream(BlockFile* blockFile, IStream* fileStream, uint32_t blockId, int32_t offset)
:	m_blockFile(blockFile)
,	m_fileStream(fileStream)
,	m_blockId(blockId)
,	m_offset(offset)
{
}

BlockWriteStream::~BlockWriteStream()
{
	close();
}

void BlockWriteStream::close()
{
	if (!m_fileStream)
		return;
	Ref<IStream> fileStream = m_fileStream;
	m_fileStream = nullptr;
	m_blockFile->endWrite(fileStream, m_blockId, m_offset, m_written, !m_failed);
	m_blockFile = nullptr;
}

bool BlockWriteStream::canRead()
{
	return false;
}

bool BlockWriteStream::canWrite()
{
	return true;
}

bool BlockWriteStream::canSeek()
{
	return false;
}

int32_t BlockWriteStream::tell()
{
	return m_written;
}

int32_t BlockWriteStream::available()
{
	return 0;
}

int32_t BlockWriteStream::seek(SeekOriginType origin, int32_t offset)
{
	return 0;
}

int32_t BlockWriteStream::read(void* block, int32_t count)
{
	return 0;
}

int32_t BlockWriteStream::write(const void* block, int32_t count)
{
	if (!m_fileStream || m_failed)
		return 0;
	if (count <= 0)
		return 0;

	// Under the block file's lock, so that a header written meanwhile cannot move the position.
	ScopedLock lock(m_blockFile->getLock());
	const int32_t written = m_fileStream->write(block, count);
	if (written != count)
		m_failed = true;
	if (written > 0)
		m_written += written;
	return written;
}

void BlockWriteStream::flush()
{
	// Every byte is in the file already; the block file brings them to the disk per commit.
}

}
