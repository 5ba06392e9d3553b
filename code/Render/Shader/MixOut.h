#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! The components of a vector as scalars.
class MixOut : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	MixOut();
};

}
