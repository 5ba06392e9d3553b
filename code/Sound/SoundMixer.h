#pragma once

#include "Sound/ISoundMixer.h"

namespace korvane::sound
{

/*! The mixer primitives on SSE, four floats at a time. Every form but stretch processes the count
 * rounded up to a multiple of 4, so up to three floats past the count are read and written:
 * buffers keep that much room. Loads and stores do not require 16-byte alignment, so a write
 * position off the 16-byte grid (a source block whose length is no multiple of 4) stays correct;
 * aligned buffers are simply the fast case.
 */
class SoundMixer : public ISoundMixer
{
	KORVANE_RTTI_CLASS;

public:
	void mulConst(float* dst, const float* src, uint32_t count, float factor) const override;

	void mulConst(float* dst, uint32_t count, float factor) const override;

	void addMulConst(float* dst, const float* src, uint32_t count, float factor) const override;

	void stretch(float* dst, uint32_t dstCount, const float* src, uint32_t srcCount, float factor) const override;

	void mute(float* dst, uint32_t count) const override;

	void synchronize() const override;
};

}
