#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Position of the pixel being shaded on the render target.
class FragmentPosition : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	FragmentPosition();
};

}
