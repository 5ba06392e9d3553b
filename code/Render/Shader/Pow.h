#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Input raised to Exponent.
class Pow : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Pow();
};

}
