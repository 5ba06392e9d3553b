#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Polynomial in X with the components of Coefficients, without constant term.
class Polynomial : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Polynomial();
};

}
