#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! One input per kind of value besides "Type" and "Default".
class Type : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Type();
};

}
