/*
 * Scales, adds, resamples and clears the samples in the channels' buffers and the sound system's
 * frames. The methods share no state and finish their work before they return, which leaves
 * synchronize nothing to wait for.
 */
#include <xmmintrin.h>
#include <cstring>
#include "Core/Rtti/TypeInfo.h"
#include "Sound/SoundMixer.h"

namespace korvane::sound
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.sound.SoundMixer", SoundMixer, ISoundMixer)

void SoundMixer::mulConst(float* dst, const float* src, uint32_t count, float factor) const
{
	const __m128 f = _mm_set1_ps(factor);
	for (uint32_t i = 0; i < count; i += 4)
		_mm_storeu_ps(dst + i, _mm_mul_ps(_mm_loadu_ps(src + i), f));
}

void SoundMixer::mulConst(float* dst, uint32_t count, float factor) const
{
	const __m128 f = _mm_set1_ps(factor);
	for (uint32_t i = 0; i < count; i += 4)
		_mm_storeu_ps(dst + i, _mm_mul_ps(_mm_loadu_ps(dst + i), f));
}

void SoundMixer::addMulConst(float* dst, const float* src, uint32_t count, float factor) const
{
	// Adds to what dst already holds, so a frame has to be muted before its first source.
	const __m128 f = _mm_set1_ps(factor);
	for (uint32_t i = 0; i < count; i += 4)
		_mm_storeu_ps(dst + i, _mm_add_ps(_mm_loadu_ps(dst + i), _mm_mul_ps(_mm_loadu_ps(src + i), f)));
}

void SoundMixer::stretch(float* dst, uint32_t dstCount, const float* src, uint32_t srcCount, float factor) const
{
	if (dstCount == 0)
		return;

	// Doubling (22.05 to 44.1 kHz, the usual case) repeats each source sample twice, four at a time.
	if (dstCount == 2 * srcCount)
	{
		const __m128 f = _mm_set1_ps(factor);
		uint32_t i = 0;
		for (; i + 4 <= srcCount; i += 4)
		{
			const __m128 v = _mm_mul_ps(_mm_loadu_ps(src + i), f);
			// For a, b, c, d the low half becomes a, a, b, b and the high half c, c, d, d.
			_mm_storeu_ps(dst + 2 * i, _mm_unpacklo_ps(v, v));
			_mm_storeu_ps(dst + 2 * i + 4, _mm_unpackhi_ps(v, v));
		}
		// The last one to three source samples go singly, so nothing is written past dstCount.
		for (; i < srcCount; ++i)
			dst[2 * i] = dst[2 * i + 1] = src[i] * factor;
		return;
	}

	// Steps through (i * srcCount) / dstCount by adding the quotient and carrying the remainder:
	// the same indices without a division per sample.
	const uint32_t step = srcCount / dstCount;
	// For 3 source and 4 output samples step is 0 and fraction 3, giving indices 0, 0, 1, 2. Both
	// remainder and fraction are below dstCount, so one carry per sample is enough.
	const uint32_t fraction = srcCount % dstCount;
	uint32_t index = 0;
	uint32_t remainder = 0;
	for (uint32_t i = 0; i < dstCount; ++i)
	{
		dst[i] = src[index] * factor;
		index += step;
		remainder += fraction;
		if (remainder >= dstCount)
		{
			remainder -= dstCount;
			++index;
		}
	}
}

void SoundMixer::mute(float* dst, uint32_t count) const
{
	std::memset(dst, 0, ((std::size_t(count) + 3) & ~std::size_t(3)) * sizeof(float));
}

void SoundMixer::synchronize() const
{
}

}
