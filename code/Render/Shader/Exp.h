/*
 * Declares a node that adds no state.
 */
#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Natural exponential.
class Exp : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Exp();
};

}
