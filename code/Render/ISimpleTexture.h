#pragma once

#include "Render/ITexture.h"
#include "Render/Types.h"

namespace korvane::render
{

// A two-dimensional texture.
class ISimpleTexture : public ITexture
{
	KORVANE_RTTI_CLASS;

public:
	/*! A write-only staging area for one level (not the level's current texels); false while
	 * another lock of the texture is open.
	 */
	virtual bool lock(int32_t level, Lock& lock) = 0;

	//! Copies the staging area into the level.
	virtual void unlock(int32_t level) = 0;
};

}
