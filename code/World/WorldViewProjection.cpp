/*
 * Fills a render view's two frustums, size and projection matrix from a perspective or
 * orthographic camera, building frustum and matrix from the same near and far distances so that
 * culling and projection match.
 */
#include <cmath>
#include "World/WorldRenderView.h"
#include "World/WorldViewProjection.h"

namespace korvane::world
{

void setupRenderView(const WorldViewPerspective& perspective, float nearZ, float farZ, WorldRenderView& outRenderView)
{
	Frustum frustum;
	frustum.buildPerspective(perspective.fov, perspective.aspect, nearZ, farZ);
	outRenderView.setViewFrustum(frustum);
	outRenderView.setCullFrustum(frustum);
	outRenderView.setViewSize(float(perspective.width), float(perspective.height));

	const float h = std::cos(perspective.fov * 0.5f) / std::sin(perspective.fov * 0.5f);
	// After the divide by z, depth is q * (z - nearZ) / z, which is 0 at nearZ and 1 at farZ.
	const float q = farZ / (farZ - nearZ);
	outRenderView.setProjection(Matrix44(
		h / perspective.aspect, 0.0f, 0.0f, 0.0f,
		0.0f, h, 0.0f, 0.0f,
		0.0f, 0.0f, q, 1.0f,
		0.0f, 0.0f, -nearZ * q, 0.0f
	));
}

void setupRenderView(const WorldViewOrtho& ortho, float farZ, WorldRenderView& outRenderView)
{
	// The range is symmetric: with farZ 100, z of -100 gives depth 0, z of 0 gives 0.5 and z of
	// 100 gives 1.
	const float zn = -farZ;
	const float zf = farZ;

	Frustum frustum;
	frustum.buildOrtho(ortho.width, ortho.height, zn, zf);
	outRenderView.setViewFrustum(frustum);
	outRenderView.setCullFrustum(frustum);
	outRenderView.setViewSize(ortho.width, ortho.height);

	outRenderView.setProjection(orthoProjection(ortho.width, ortho.height, zn, zf));
}

Matrix44 orthoProjection(float width, float height, float zn, float zf)
{
	return Matrix44(
		2.0f / width, 0.0f, 0.0f, 0.0f,
		0.0f, 2.0f / height, 0.0f, 0.0f,
		0.0f, 0.0f, 1.0f / (zf - zn), 0.0f,
		0.0f, 0.0f, -zn / (zf - zn), 1.0f
	);
}

}
