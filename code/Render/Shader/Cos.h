/*
 * Declares a node with no settings of its own.
 */
#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Cosine.
class Cos : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Cos();
};

}
