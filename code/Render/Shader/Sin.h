/*
 * Declares an ImmutableNode subclass without state; its constructor supplies the pins.
 */
#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Sine.
class Sin : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Sin();
};

}
