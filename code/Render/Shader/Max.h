/*
 * Declares a node with nothing to serialize itself.
 */
#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Component-wise maximum.
class Max : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Max();
};

}
