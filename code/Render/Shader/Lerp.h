#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Linear interpolation from Input1 to Input2 by Blend.
class Lerp : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Lerp();
};

}
