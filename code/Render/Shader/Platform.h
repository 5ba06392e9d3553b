#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! One input per target platform and "Other" for the rest; stored graphs name these pins.
class Platform : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Platform();
};

}
