#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Size of the current render target.
class TargetSize : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	TargetSize();
};

}
