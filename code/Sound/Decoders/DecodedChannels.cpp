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

void DecodedChannels::dropHandedOut()
{
	const uint32_t dropped = std::min(m_handedOut, m_buffered);
	m_handedOut = 0;
	if (dropped == 0)
		return;
	m_buffered -= dropped;
	if (m_buffered > 0)
	{
		std::memmove(m_left, m_left + dropped, m_buffered * sizeof(float));
		std::memmove(m_right, m_right + dropped, m_buffered * sizeof(float));
	}
}

void DecodedChannels::clear()
{
	m_buffered = 0;
	m_handedOut = 0;
}

}
