#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Reflection of Direction about Normal.
class Reflect : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Reflect();
};

}
