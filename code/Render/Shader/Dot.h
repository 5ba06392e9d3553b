/*
 * Declares a node without settings or serialization of its own.
 */
#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Dot product.
class Dot : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Dot();
};

}
