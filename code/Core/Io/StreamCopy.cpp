/*
 * Moves bytes between two streams through one heap buffer; a source that runs dry early still
 * counts as success.
 */
#include "Core/Io/StreamCopy.h"

#include <algorithm>
#include <memory>

namespace korvane
{

StreamCopy::StreamCopy(IStream* target, IStream* source)
:	m_target(target)
,	m_source(source)
{
}

bool StreamCopy::execute(int32_t count)
{
	if (!m_target || !m_target->canWrite() || !m_source || !m_source->canRead())
		return false;
	if (count <= 0)
		return true;

	constexpr int32_t pieceSize = 4096;
	const std::unique_ptr<uint8_t[]> buffer(new uint8_t[pieceSize]);
	while (count > 0)
	{
		// May give fewer bytes than asked, so only n are written and taken off count.
		const int32_t n = m_source->read(buffer.get(), std::min(count, pieceSize));
		if (n < 0)
			return false;
		if (n == 0)
			break;
		if (m_target->write(buffer.get(), n) != n)
			return false;
		count -= n;
	}
	return true;
}

}
