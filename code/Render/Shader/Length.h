/*
 * Declares a node that adds no settings.
 */
#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Vector length.
class Length : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Length();
};

}
