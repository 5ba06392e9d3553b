/*
 * Declares a node type without settings, so two instances differ only in inherited state.
 */
#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Negation.
class Neg : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Neg();
};

}
