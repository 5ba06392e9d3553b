#pragma once

#include <cstdint>
#include <vector>
#include "Core/Math/Aabb.h"
#include "Core/Math/Frustum.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Vector4.h"
#include "Core/Memory/AlignedArray.h"
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Render/IndexBuffer.h"
#include "Render/ITexture.h"
#include "Render/RenderTargetSet.h"
#include "Render/Resource/Shader.h"
#include "Render/VertexBuffer.h"
#include "Resource/ResourceRef.h"
#include "Weather/CloudMask.h"
#include "Weather/CloudParticleCluster.h"
#include "Weather/CloudParticleData.h"
#include "World/Entity/SpatialEntity.h"

namespace korvane::render
{
class IRenderSystem;
class RenderContext;
}

namespace korvane::world
{
class WorldRenderView;
}

namespace korvane::weather
{

/*! A cloud drawn as a stack of camera-facing slices laid out every frame across the depth of
 * its box, each showing its own impostor image. A slice's image holds the particles whose
 * centres lie in its depth range, projected from the eye onto the slice's plane and rectangle,
 * so the slice drawn on screen covers what the particles themselves would.
 *
 * Images are drawn by the frame that shows them: a target never drawn (or lost) is cleared and
 * filled before its slice samples it, and all are refreshed when the eye moved or turned past the
 * thresholds, or after the update frequency's count of frames. The particle shader's "Default"
 * technique draws batches of 16 quads; for quad k it is given "ParticlePosition"[k] (view-space
 * centre, radius in w) and "ParticleRotation"[k] (cosine and sine of the rotation, variant), the
 * texture "ParticleTexture" and "BillboardView", which maps view space onto the image.
 */
class CloudEntity : public world::SpatialEntity
{
	KORVANE_RTTI_CLASS;

public:
	//! Limits on what damaged data may ask of the render system.
	static constexpr uint32_t MaxImpostorTargetResolution = 4096;
	static constexpr uint32_t MaxImpostorSliceCount = 64;

	//! Quads in the quad buffer: particles drawn by one call.
	static constexpr uint32_t BatchSize = 16;

	CloudEntity();

	~CloudEntity() override;

	/*! Makes the quad buffers and one impostor target per slice and generates the particles;
	 * false when the render system refuses a buffer or target, or a count exceeds its limit.
	 */
	bool create(
		render::IRenderSystem* renderSystem,
		const resource::ResourceRef<render::Shader>& particleShader,
		const resource::ResourceRef<render::ITexture>& particleTexture,
		const resource::ResourceRef<render::Shader>& impostorShader,
		const resource::ResourceRef<CloudMask>& mask,
		uint32_t impostorTargetResolution,
		uint32_t impostorSliceCount,
		uint32_t updateFrequency,
		float updatePositionThreshold,
		float updateDirectionThreshold,
		const CloudParticleData& particleData
	);

	//! Drifts the particles by the update's delta time.
	void update(const world::EntityUpdate* update) override;

	void setTransform(const Transform& transform) override;

	bool getTransform(Transform& outTransform) const override;

	//! The particle cluster's box, in the cloud's own space.
	Aabb getBoundingBox() const override;

	//! Queues the visible slices (and the refresh of their images) in the "Default" pass.
	void render(render::RenderContext* renderContext, const world::WorldRenderView* worldRenderView);

	const CloudParticleCluster& getParticleCluster() const { return m_cluster; }

	const RefArray<render::RenderTargetSet>& getImpostorTargets() const { return m_impostorTargets; }

	render::VertexBuffer* getQuadVertexBuffer() const { return m_quadVertexBuffer; }

	render::IndexBuffer* getQuadIndexBuffer() const { return m_quadIndexBuffer; }

	/*! The slice rectangle at view depth z of a box whose corners are given in view space: what
	 * the parts of the box beyond the near distance cover, projected onto z, within the view
	 * frustum's cross-section there. Minimum in x, y and maximum in z, w.
	 */
	static Vector4 sliceRectangle(const Vector4 viewCorners[8], float nearZ, float z, const Frustum& viewFrustum);

private:
	resource::ResourceRef<render::Shader> m_particleShader;
	resource::ResourceRef<render::ITexture> m_particleTexture;
	resource::ResourceRef<render::Shader> m_impostorShader;
	resource::ResourceRef<CloudMask> m_mask;
	RefArray<render::RenderTargetSet> m_impostorTargets;
	Ref<render::VertexBuffer> m_quadVertexBuffer;
	Ref<render::IndexBuffer> m_quadIndexBuffer;
	int32_t m_handleBillboardView;
	int32_t m_handleImpostorTarget;
	uint32_t m_sliceCount = 0;
	uint32_t m_updateFrequency = 0;
	float m_updatePositionThreshold = 0.0f;
	float m_updateDirectionThreshold = 0.0f;
	CloudParticleCluster m_cluster;
	CloudParticleData m_particleData;
	Transform m_transform;
	Vector4 m_lastCameraPosition;
	Vector4 m_lastCameraDirection;
	//! Per slice: its image shows an older view than the last refresh asked for.
	std::vector<uint8_t> m_sliceStale;
	uint32_t m_framesSinceRefresh = 0;
	//! View-space centres (radius in w) and the particles sorted far to near, kept between frames.
	AlignedArray<Vector4> m_viewCenters;
	std::vector<uint32_t> m_depthOrder;

	//! Whether this frame must refresh every image, by how far the eye moved and turned.
	bool refreshDue(const world::WorldRenderView* worldRenderView);

	/*! Queues the clear of one slice's image and the particles whose view-space centres lie in
	 * [zBegin, zEnd), projected onto the slice's rectangle at depth z; false when the frame heap
	 * had no room for it.
	 */
	bool queueImpostorFill(render::RenderContext* renderContext, render::RenderTargetSet* target, const Vector4& rectangle, float z,
		float zBegin, float zEnd);
};

}
