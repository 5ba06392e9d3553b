#pragma once

#include <cstdint>
#include "Core/Math/Aabb.h"
#include "Core/Math/Frustum.h"
#include "Core/Math/Matrix44.h"
#include "Core/Math/Vector4.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Render/ISimpleTexture.h"
#include "World/Light.h"

namespace korvane::render
{
class ProgramParameters;
}

namespace korvane::world
{

/*! What entity renderers need to know of the pass they queue blocks for: technique, frustums,
 * matrices, target size, eye, up to four lights, shadow box, the shadow mask and depth map of
 * earlier passes, and the frame's times. It writes the view's and an object's shader parameters
 * into render blocks' parameter lists; the parameter handles are resolved once for the process,
 * so writing a frame's parameters looks nothing up by name.
 */
class WorldRenderView : public Object
{
	KORVANE_RTTI_CLASS;

public:
	enum { MaxLightCount = 4 };

	WorldRenderView();

	//! Copies every field; the copy holds its own references on the shadow mask and the depth map.
	WorldRenderView(const WorldRenderView& other) = default;

	WorldRenderView& operator=(const WorldRenderView& other) = default;

	void setTechnique(int32_t technique) { m_technique = technique; }

	int32_t getTechnique() const { return m_technique; }

	void setViewFrustum(const Frustum& viewFrustum) { m_viewFrustum = viewFrustum; }

	const Frustum& getViewFrustum() const { return m_viewFrustum; }

	void setCullFrustum(const Frustum& cullFrustum) { m_cullFrustum = cullFrustum; }

	const Frustum& getCullFrustum() const { return m_cullFrustum; }

	void setProjection(const Matrix44& projection) { m_projection = projection; }

	const Matrix44& getProjection() const { return m_projection; }

	//! The view matrix held so far becomes the previous one (velocity needs both).
	void setView(const Matrix44& view);

	const Matrix44& getView() const { return m_view; }

	const Matrix44& getViewPrevious() const { return m_viewPrevious; }

	void setViewSize(float width, float height);

	float getViewWidth() const { return m_viewSize[0]; }

	float getViewHeight() const { return m_viewSize[1]; }

	void setEyePosition(const Vector4& eyePosition) { m_eyePosition = eyePosition; }

	const Vector4& getEyePosition() const { return m_eyePosition; }

	void resetLights() { m_lightCount = 0; }

	//! Ignored once four lights are held.
	void addLight(const Light& light);

	int32_t getLightCount() const { return m_lightCount; }

	const Light& getLight(int32_t index) const { return m_lights[index]; }

	void setShadowBox(const Aabb& shadowBox) { m_shadowBox = shadowBox; }

	const Aabb& getShadowBox() const { return m_shadowBox; }

	//! The corners of the world a level occupies; entities that fill the view (sky, water) size themselves by them.
	void setWorldBounds(const Vector4& worldMin, const Vector4& worldMax)
	{
		m_worldMin = worldMin;
		m_worldMax = worldMax;
	}

	const Vector4& getWorldMin() const { return m_worldMin; }

	const Vector4& getWorldMax() const { return m_worldMax; }

	//! Also keeps 0.5 over the mask's width for the shaders; a null mask leaves that value.
	void setShadowMask(render::ISimpleTexture* shadowMask);

	render::ISimpleTexture* getShadowMask() const { return m_shadowMask; }

	float getShadowMaskSize() const { return m_shadowMaskSize; }

	void setDepthMap(render::ISimpleTexture* depthMap);

	render::ISimpleTexture* getDepthMap() const { return m_depthMap; }

	void setTimes(float time, float deltaTime, float interval);

	float getTime() const { return m_time; }

	float getDeltaTime() const { return m_deltaTime; }

	float getInterval() const { return m_interval; }

	//! The view's parameters with the identity as world matrix, appended to an open parameter list.
	void setProgramParameters(render::ProgramParameters* programParams) const;

	//! The parameters of one object: its matrices and the lights that reach its bounds.
	void setObjectProgramParameters(render::ProgramParameters* programParams, const Matrix44& world, const Matrix44& worldPrevious,
		const Aabb& boundingBox) const;

private:
	int32_t m_technique;
	Frustum m_viewFrustum;
	Frustum m_cullFrustum;
	Matrix44 m_projection;
	Matrix44 m_view;
	Matrix44 m_viewPrevious;
	float m_viewSize[2] = { 0.0f, 0.0f };
	Vector4 m_eyePosition = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
	Light m_lights[MaxLightCount];
	int32_t m_lightCount = 0;
	Aabb m_shadowBox;
	Vector4 m_worldMin = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
	Vector4 m_worldMax = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
	float m_shadowMaskSize = 0.0f;
	Ref<render::ISimpleTexture> m_shadowMask;
	Ref<render::ISimpleTexture> m_depthMap;
	float m_time = 0.0f;
	float m_deltaTime = 0.0f;
	float m_interval = 0.0f;

	void setSwitches(render::ProgramParameters* programParams, bool complexLighting) const;

	void setMatrixParameters(render::ProgramParameters* programParams, const Matrix44& world, const Matrix44& worldPrevious) const;

	void setLightArrays(render::ProgramParameters* programParams, const Light* const* lights, int32_t count, bool objectForm) const;

	void setTextureParameters(render::ProgramParameters* programParams) const;
};

}
