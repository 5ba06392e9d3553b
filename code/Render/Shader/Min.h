/*
 * Declares a node that only adds a constructor.
 */
#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Component-wise minimum.
class Min : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Min();
};

}
