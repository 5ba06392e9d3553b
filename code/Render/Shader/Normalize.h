/*
 * Declares a node type that has no members to serialize beyond the inherited ones.
 */
#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Unit vector.
class Normalize : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Normalize();
};

}
