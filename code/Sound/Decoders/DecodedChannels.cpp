/*
 * Keeps decoded left and right samples in one block of memory, read at m_start and written at
 * m_end. A decoder calls reserve, writes, then calls appended; the reading side calls handOut and,
 * at the next request, dropHandedOut. Between those two calls reserve must not run, as it may move
 * samples that are still being read.
 */
#include <algorithm>
#include <cstring>
#include "Core/Memory/SystemHeap.h"
#include "Sound/Decoders/DecodedChannels.h"

namespace korvane::sound
{

DecodedChannels::DecodedChannels(uint32_t capacity)
	: m_capacity(capacity)
{
	const std::size_t stride = std::size_t(capacity) + 4;
	m_memory = SystemHeap::allocateAligned(2 * stride * sizeof(float), 16);
	if (m_memory)
	{
		std::memset(m_memory, 0, 2 * stride * sizeof(float));
		m_left = static_cast<float*>(m_memory);
		m_right = m_left + stride;
	}
}

DecodedChannels::~DecodedChannels()
{
	SystemHeap::deallocateAligned(m_memory);
}

uint32_t DecodedChannels::reserve(uint32_t count)
{
	// With capacity 10, start 6 and end 9, a request for 4 finds room for 1; the 3 buffered
	// samples move to the front and the answer is 7. A change at 8 moves to 2.
	if (m_capacity - m_end < count && m_start > 0)
	{
		const uint32_t buffered = m_end - m_start;
		std::memmove(m_left, m_left + m_start, buffered * sizeof(float));
		std::memmove(m_right, m_right + m_start, buffered * sizeof(float));
		if (m_changePending)
			m_changeAt -= m_start;
		m_start = 0;
		m_end = buffered;
	}
	return m_capacity - m_end;
}

bool DecodedChannels::appended(uint32_t count, uint32_t sampleRate, uint32_t channels)
{
	const Format format{ sampleRate, channels };
	if (m_end == m_start)
		m_front = format;
	else if (!m_changePending && !(format == m_front))
	{
		m_back = format;
		m_changeAt = m_end;
		m_changePending = true;
	}
	else if (m_changePending && !(format == m_back))
		return false;
	m_end += std::min(count, m_capacity - m_end);
	return true;
}

void DecodedChannels::dropHandedOut()
{
	m_start += std::min(m_handedOut, m_end - m_start);
	m_handedOut = 0;
	if (m_changePending && m_start >= m_changeAt)
	{
		// The samples left all have the second format, which makes room for another change.
		m_front = m_back;
		m_changePending = false;
	}
	// Empty: the next frame goes to the front, and nothing needs moving.
	if (m_start == m_end)
		m_start = m_end = 0;
}

void DecodedChannels::clear()
{
	m_start = m_end = 0;
	m_handedOut = 0;
	m_front = Format();
	m_changePending = false;
}

}
