#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! A four-component vector from four scalars; a missing input gives 0.
class MixIn : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	MixIn();
};

}
