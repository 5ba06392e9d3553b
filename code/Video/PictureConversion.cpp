#include <cstring>
#include "Video/PictureConversion.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvane::video
{
namespace
{

// The fourth byte of each destination pixel, which the copy keeps.
constexpr uint32_t KeptByte = 0xFF000000u;

inline void writePixel(uint8_t* out, uint8_t y, uint8_t cb, uint8_t cr)
{
	uint32_t pixel;
	std::memcpy(&pixel, out, 4);
	pixel = (pixel & KeptByte) | uint32_t(y) | (uint32_t(cb) << 8) | (uint32_t(cr) << 16);
	std::memcpy(out, &pixel, 4);
}

/*! One destination row from a luma row and chroma rows of half its width, where luma column j
 * takes chroma column j / 2. Sixteen pixels at a time: each chroma sample doubled, interleaved
 * with luma into whole pixels, and merged with the bytes the destination keeps.
 */
void convertRow(const uint8_t* luma, const uint8_t* cb, const uint8_t* cr, uint8_t* out, uint32_t width)
{
	uint32_t j = 0;
#if defined(__SSE2__)
	const __m128i zero = _mm_setzero_si128();
	const __m128i kept = _mm_set1_epi32(int32_t(KeptByte));
	for (; j + 16 <= width; j += 16)
	{
		const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + j));
		const __m128i b8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + j / 2));
		const __m128i r8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + j / 2));
		const __m128i b = _mm_unpacklo_epi8(b8, b8);
		const __m128i r = _mm_unpacklo_epi8(r8, r8);
		const __m128i yb0 = _mm_unpacklo_epi8(y, b);
		const __m128i yb1 = _mm_unpackhi_epi8(y, b);
		const __m128i r0 = _mm_unpacklo_epi8(r, zero);
		const __m128i r1 = _mm_unpackhi_epi8(r, zero);
		const __m128i pixels[4] = {
			_mm_unpacklo_epi16(yb0, r0),
			_mm_unpackhi_epi16(yb0, r0),
			_mm_unpacklo_epi16(yb1, r1),
			_mm_unpackhi_epi16(yb1, r1),
		};
		for (int q = 0; q < 4; ++q)
		{
			__m128i* at = reinterpret_cast<__m128i*>(out + size_t(j) * 4 + size_t(q) * 16);
			const __m128i old = _mm_and_si128(_mm_loadu_si128(at), kept);
			_mm_storeu_si128(at, _mm_or_si128(old, pixels[q]));
		}
	}
#endif
	for (; j < width; ++j)
		writePixel(out + size_t(j) * 4, luma[j], cb[j / 2], cr[j / 2]);
}

}

bool convertPicture(const th_ycbcr_buffer planes, const th_info& info, int yShift, uint8_t* bits, int32_t pitch)
{
	const uint32_t left = info.pic_x;
	const uint32_t top = info.pic_y;
	const uint32_t width = info.pic_width;
	const uint32_t height = info.pic_height;
	const uint32_t lastX = left + width - 1;
	const uint32_t lastY = top + height - 1;
	if (lastX >= uint32_t(planes[0].width) || lastY >= uint32_t(planes[0].height))
		return false;
	for (int p = 1; p < 3; ++p)
	{
		if ((lastX >> 1) >= uint32_t(planes[p].width) || (lastY >> yShift) >= uint32_t(planes[p].height))
			return false;
	}

	// An odd first column shares its chroma sample with the column before it: that pixel alone,
	// and the row goes on from an even column.
	const uint32_t odd = left & 1;
	for (uint32_t i = 0; i < height; ++i)
	{
		const uint32_t y = top + i;
		const uint8_t* luma = planes[0].data + ptrdiff_t(y) * planes[0].stride + left;
		const uint8_t* cb = planes[1].data + ptrdiff_t(y >> yShift) * planes[1].stride + (left >> 1);
		const uint8_t* cr = planes[2].data + ptrdiff_t(y >> yShift) * planes[2].stride + (left >> 1);
		uint8_t* out = bits + ptrdiff_t(i) * pitch;
		if (odd)
			writePixel(out, luma[0], cb[0], cr[0]);
		convertRow(luma + odd, cb + odd, cr + odd, out + 4 * odd, width - odd);
	}
	return true;
}

}
