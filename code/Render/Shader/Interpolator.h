#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Carries a value of the vertex program to the pixel program.
class Interpolator : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Interpolator();
};

}
