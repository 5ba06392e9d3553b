/*
 * Declares a node type that adds only its constructor.
 */
#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Arc cosine.
class ArcusCos : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	ArcusCos();
};

}
