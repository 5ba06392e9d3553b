#pragma once

#include "Render/ITexture.h"
#include "Render/Types.h"

namespace korvane::render
{

// A cube texture; width, height and depth are its side length.
class ICubeTexture : public ITexture
{
	KORVANE_RTTI_CLASS;

public:
	//! Sides 0 to 5 are +X, -X, +Y, -Y, +Z, -Z.
	virtual bool lock(int32_t side, int32_t level, Lock& lock) = 0;

	virtual void unlock(int32_t side, int32_t level) = 0;
};

}
