/*
 * Declares a node with just a constructor of its own.
 */
#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Fractional part.
class Fraction : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Fraction();
};

}
