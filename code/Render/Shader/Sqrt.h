/*
 * Declares a node that differs from ImmutableNode in its pins, not in data.
 */
#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Square root.
class Sqrt : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Sqrt();
};

}
