/*
 * Presents part of an inner stream as a stream of its own by translating offsets. The window keeps
 * no position: tell, seek, read and write go by the inner stream's current one, so moving the
 * inner stream directly moves the window's position too. Without an inner stream, calls do nothing
 * and give 0 or false, except seek, which gives -1.
 */
#include "Core/Io/StreamStream.h"

#include <algorithm>
#include <limits>

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.StreamStream", StreamStream, IStream)

StreamStream::StreamStream(IStream* stream, int32_t endOffset)
:	m_stream(stream)
,	m_startOffset(stream ? std::max(stream->tell(), 0) : 0)
,	m_endOffset(endOffset)
{
	// A window that ends before it starts is empty.
	if (m_endOffset >= 0 && m_endOffset < m_startOffset)
		m_endOffset = m_startOffset;
}

void StreamStream::close()
{
	if (m_stream)
		m_stream->close();
}

bool StreamStream::canRead()
{
	return m_stream && m_stream->canRead();
}

bool StreamStream::canWrite()
{
	return m_stream && m_stream->canWrite();
}

bool StreamStream::canSeek()
{
	return m_stream && m_stream->canSeek();
}

int32_t StreamStream::tell()
{
	if (!m_stream)
		return 0;
	return m_stream->tell() - m_startOffset;
}

int32_t StreamStream::available()
{
	if (!m_stream)
		return 0;
	if (m_endOffset >= 0)
		return std::max(m_endOffset - m_stream->tell(), 0);
	return m_stream->available();
}

int32_t StreamStream::seek(SeekOriginType origin, int32_t offset)
{
	if (!m_stream)
		return -1;

	// 64 bits, so that adding an offset cannot overflow before the result is clamped.
	int64_t target;
	switch (origin)
	{
	case SeekCurrent:
		target = int64_t(m_stream->tell()) + offset;
		break;
	case SeekSet:
		target = int64_t(m_startOffset) + offset;
		break;
	case SeekEnd:
		if (m_endOffset < 0)
		{
			// An open-ended window leaves finding the end to the inner stream; if that lands
			// before the window, a second seek below goes to the start.
			const int32_t position = m_stream->seek(SeekEnd, offset);
			if (position < 0)
				return position;
			if (position >= m_startOffset)
				return position - m_startOffset;
			target = m_startOffset;
		}
		else
			target = int64_t(m_endOffset) + offset;
		break;
	default:
		return 0;
	}

	// For a window from 100 to 200, SeekSet 150 aims at 250, is held at 200 and returns 100.
	target = std::max<int64_t>(target, m_startOffset);
	if (m_endOffset >= 0)
		target = std::min<int64_t>(target, m_endOffset);
	target = std::min<int64_t>(target, std::numeric_limits<int32_t>::max());

	const int32_t position = m_stream->seek(SeekSet, int32_t(target));
	return position < 0 ? position : position - m_startOffset;
}

int32_t StreamStream::read(void* block, int32_t count)
{
	if (!m_stream)
		return 0;
	return m_stream->read(block, room(count));
}

int32_t StreamStream::write(const void* block, int32_t count)
{
	if (!m_stream)
		return 0;
	return m_stream->write(block, room(count));
}

void StreamStream::flush()
{
	if (m_stream)
		m_stream->flush();
}

int32_t StreamStream::room(int32_t count)
{
	const int32_t position = m_stream->tell();
	// The inner stream may stand before the window; nothing is transferred from there.
	if (position < m_startOffset)
		return 0;
	if (m_endOffset < 0)
		return count;
	// At 190 in a window ending at 200, a count of 50 becomes 10.
	return std::clamp(m_endOffset - position, 0, std::max(count, 0));
}

}
