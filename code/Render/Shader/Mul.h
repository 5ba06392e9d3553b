/*
 * Declares a node type that adds only a constructor to ImmutableNode and has no settings.
 */
#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Input1 * Input2.
class Mul : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Mul();
};

}
