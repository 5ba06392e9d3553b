/*
 * Declares a node that adds no state to its base.
 */
#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Absolute value.
class Abs : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Abs();
};

}
