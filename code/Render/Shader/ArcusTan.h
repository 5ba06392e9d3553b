#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Arc tangent of the two components of XY.
class ArcusTan : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	ArcusTan();
};

}
