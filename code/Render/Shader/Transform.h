#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Input multiplied by the matrix Transform.
class Transform : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Transform();
};

}
