/*
 * Declares a node type that adds no data of its own to ImmutableNode.
 */
#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Sign.
class Sign : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Sign();
};

}
