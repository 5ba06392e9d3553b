#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! A 4 by 4 matrix from three axes and a translation; a missing input is the identity's row.
class Matrix : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Matrix();
};

}
