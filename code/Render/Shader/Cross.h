/*
 * Declares a node that adds no members to its base.
 */
#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Cross product.
class Cross : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Cross();
};

}
