#include "Core/Serialization/Adler32.h"

namespace korvane
{
namespace
{

// 2^16 is 15 more than 65521, so the high half counts 15 times in the low one.
uint32_t fold(uint32_t x)
{
	return (x & 0xFFFF) + 15 * (x >> 16);
}

}

void Adler32::feed(const void* bytes, int32_t count)
{
	const auto* next = static_cast<const uint8_t*>(bytes);
	for (int32_t i = 0; i < count; ++i)
	{
		m_a += next[i];
		m_b += m_a;
		if (++m_count == 5550)
		{
			m_a = fold(m_a);
			m_b = fold(m_b);
			m_count = 0;
		}
	}
}

uint32_t Adler32::get() const
{
	uint32_t a = m_a;
	uint32_t b = m_b;
	if (m_count > 0)
	{
		a = fold(a);
		b = fold(b);
	}
	return (b << 16) | a;
}

}
