#pragma once

#include "Core/Math/Matrix44.h"
#include "World/WorldViewOrtho.h"
#include "World/WorldViewPerspective.h"

namespace korvane::world
{

class WorldRenderView;

/*! The projection part of a world render view (both frustums, size and left-handed projection
 * matrix with depth 0 to 1) for the world renderer's near and far distances; the view matrix is
 * left to the caller.
 */
void setupRenderView(const WorldViewPerspective& perspective, float nearZ, float farZ, WorldRenderView& outRenderView);

//! Orthographic: depth runs from −farZ to farZ around the view's origin.
void setupRenderView(const WorldViewOrtho& ortho, float farZ, WorldRenderView& outRenderView);

//! Left-handed orthographic projection, depth 0 at zn and 1 at zf.
Matrix44 orthoProjection(float width, float height, float zn, float zf);

}
