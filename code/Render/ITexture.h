#pragma once

#include <cstdint>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::render
{

// Base of all textures, and the type under which textures are bound as resources.
class ITexture : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual void destroy() = 0;

	virtual int32_t getWidth() const = 0;

	virtual int32_t getHeight() const = 0;

	//! 1 for two-dimensional textures, the depth of a volume texture, the side of a cube.
	virtual int32_t getDepth() const = 0;
};

}
