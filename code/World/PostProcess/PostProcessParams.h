#pragma once

#include "Core/Math/Frustum.h"
#include "Core/Math/Matrix44.h"

namespace korvane::world
{

//! What the caller of a post-process run hands every step.
struct PostProcessParams
{
	Frustum viewFrustum;
	//! The caller's projection; the world renderer passes its view-to-light matrix.
	Matrix44 projection;
	float shadowFarZ = 0.0f;
	float shadowMapBias = 0.0f;
	float deltaTime = 0.0f;
};

}
