/*
 * Declares a node that adds no data to ImmutableNode.
 */
#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Transposed matrix.
class Transpose : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Transpose();
};

}
