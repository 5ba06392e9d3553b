#pragma once

#include "Core/Math/Aabb.h"
#include "Core/Math/Frustum.h"
#include "Core/Math/Matrix44.h"
#include "Core/Math/Vector4.h"

namespace korvane::world
{

class WorldRenderSettings;

/*! Light view L, light projection P and shadow cull frustum C for the first, directional light
 * of a view. viewInverse holds the camera's axes in rows 0 to 2 and the eye in row 3;
 * viewFrustum is the camera's view frustum in view space; the shadow box is read by the box
 * projection only. outShadowFrustum arrives as a copy of the camera's cull frustum.
 *
 * Each answers false when the inputs give no usable projection (no light direction, an empty
 * or flat box, a zero depth range); L and P are then the identity, C is left as it came and the
 * frame is to be drawn without shadows.
 */
using ShadowProjectionFunction = bool (*)(
	const WorldRenderSettings& settings,
	const Matrix44& viewInverse,
	const Vector4& lightDirection,
	const Frustum& viewFrustum,
	const Aabb& shadowBox,
	Matrix44& outLightView,
	Matrix44& outLightProjection,
	Frustum& outShadowFrustum
);

//! Covers the view's shadow box; the camera's planes that face the light are added to C.
bool calculateBoxProjection(const WorldRenderSettings& settings, const Matrix44& viewInverse, const Vector4& lightDirection, const Frustum& viewFrustum, const Aabb& shadowBox, Matrix44& outLightView, Matrix44& outLightProjection, Frustum& outShadowFrustum);

//! Identity L and P; C stays the camera's.
bool calculateLiSPProjection(const WorldRenderSettings& settings, const Matrix44& viewInverse, const Vector4& lightDirection, const Frustum& viewFrustum, const Aabb& shadowBox, Matrix44& outLightView, Matrix44& outLightProjection, Frustum& outShadowFrustum);

//! Identity L and P; C stays the camera's.
bool calculateTrapezoidProjection(const WorldRenderSettings& settings, const Matrix44& viewInverse, const Vector4& lightDirection, const Frustum& viewFrustum, const Aabb& shadowBox, Matrix44& outLightView, Matrix44& outLightProjection, Frustum& outShadowFrustum);

//! Covers the camera's view frustum cut at the settings' shadow far distance.
bool calculateUniformProjection(const WorldRenderSettings& settings, const Matrix44& viewInverse, const Vector4& lightDirection, const Frustum& viewFrustum, const Aabb& shadowBox, Matrix44& outLightView, Matrix44& outLightProjection, Frustum& outShadowFrustum);

//! The projection of a settings' projection kind (a value outside the kinds gives the uniform one).
ShadowProjectionFunction getShadowProjection(int32_t shadowsProjection);

//! Two Poisson-disc taps per vector (x, y of the first, then of the second); the shadow-mask shader's filter.
extern const Vector4 ShadowMapPoissonTaps[6];

}
