#pragma once

#include <cstdint>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::sound
{

/*! The vector primitives every mixing step goes through. Counts are in samples; see SoundMixer
 * for the alignment rules and how far past the count the four-wide forms reach.
 */
class ISoundMixer : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! dst[i] = src[i] * factor.
	virtual void mulConst(float* dst, const float* src, uint32_t count, float factor) const = 0;

	//! dst[i] *= factor.
	virtual void mulConst(float* dst, uint32_t count, float factor) const = 0;

	//! dst[i] += src[i] * factor.
	virtual void addMulConst(float* dst, const float* src, uint32_t count, float factor) const = 0;

	//! Nearest-sample resampling of srcCount samples onto exactly dstCount, scaled by factor.
	virtual void stretch(float* dst, uint32_t dstCount, const float* src, uint32_t srcCount, float factor) const = 0;

	//! dst[i] = 0.
	virtual void mute(float* dst, uint32_t count) const = 0;

	//! Waits for outstanding work of the mixer, if it has any.
	virtual void synchronize() const = 0;
};

}
