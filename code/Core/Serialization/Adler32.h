#pragma once

#include <cstdint>

namespace korvane
{

/*! Running checksum of the deep hash. The sums are folded only every 5550 bytes and at the end,
 * and folding keeps them congruent modulo 65521 without fully reducing them: the value equals
 * zlib's Adler-32 when both sums end below 65521, and is only ever compared with values made
 * the same way.
 */
class Adler32
{
public:
	void feed(const void* bytes, int32_t count);

	//! The value over everything fed so far; feeding may go on afterwards.
	uint32_t get() const;

private:
	uint32_t m_a = 1;
	uint32_t m_b = 0;
	uint32_t m_count = 0;
};

}
