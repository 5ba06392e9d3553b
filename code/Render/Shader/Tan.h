/*
 * Declares a node without data of its own; the constructor supplies its pins.
 */
#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Tangent.
class Tan : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Tan();
};

}
