/*
 * Wraps a stream for reading only: reads, seeks and queries go to the inner stream, while writes
 * are refused.
 */
#include "Flash/SwfStream.h"

namespace korvane::flash
{

SwfStream::SwfStream(IStream* stream)
:	m_stream(stream)
{
}

void SwfStream::close()
{
	m_stream->close();
}

bool SwfStream::canRead()
{
	return m_stream->canRead();
}

bool SwfStream::canWrite()
{
	return false;
}

bool SwfStream::canSeek()
{
	return m_stream->canSeek();
}

int32_t SwfStream::tell()
{
	return m_stream->tell();
}

int32_t SwfStream::available()
{
	return m_stream->available();
}

int32_t SwfStream::seek(SeekOriginType origin, int32_t offset)
{
	const int32_t position = m_stream->seek(origin, offset);
	// A failed seek raises the same flag as a short read.
	if (position < 0)
		m_ended = true;
	return position;
}

int32_t SwfStream::read(void* block, int32_t count)
{
	const int32_t got = m_stream->read(block, count);
	// A negative result counts as short too, and a later full read leaves the flag set.
	if (got < count)
		m_ended = true;
	return got;
}

int32_t SwfStream::write(const void* block, int32_t count)
{
	return -1;
}

void SwfStream::flush()
{
}

}
