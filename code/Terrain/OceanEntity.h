#pragma once

#include <cstdint>
#include "Core/Math/Vector4.h"
#include "Core/Ref.h"
#include "Render/IndexBuffer.h"
#include "Render/Resource/Shader.h"
#include "Render/Types.h"
#include "Render/VertexBuffer.h"
#include "Resource/ResourceRef.h"
#include "Terrain/Heightfield.h"
#include "Terrain/OceanEntityData.h"
#include "World/Entity/Entity.h"

namespace korvane::render
{
class IRenderSystem;
class RenderContext;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::world
{
class WorldRenderView;
}

namespace korvane::terrain
{

/*! A water plane at a fixed altitude around the camera: a fixed 100 × 100 grid over [−1, 1]² that
 * the ocean shader projects onto the plane from the view's parameters, with the waves and, when
 * there is one, the terrain's height texture. Drawn in the alpha-blend queue.
 */
class OceanEntity : public world::Entity
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr uint32_t GridSize = 100;

	OceanEntity();

	~OceanEntity() override;

	//! Builds the grid and binds the heightfield and shader; false when any of it fails.
	bool create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem, const OceanEntityData* data);

	void render(render::RenderContext* renderContext, world::WorldRenderView* worldRenderView);

	void update(const world::EntityUpdate* update) override;

	render::VertexBuffer* getVertexBuffer() const { return m_vertexBuffer; }

	render::IndexBuffer* getIndexBuffer() const { return m_indexBuffer; }

	const render::Primitives& getPrimitives() const { return m_primitives; }

private:
	resource::ResourceRef<Heightfield> m_heightfield;
	Ref<render::VertexBuffer> m_vertexBuffer;
	Ref<render::IndexBuffer> m_indexBuffer;
	render::Primitives m_primitives;
	resource::ResourceRef<render::Shader> m_shader;
	float m_altitude = 0.0f;
	// Wave i as (direction.x, direction.y, amplitude, phase).
	Vector4 m_waves[OceanEntityData::WaveCount];
	int32_t m_handleViewPlane;
	int32_t m_handleOceanRadius;
	int32_t m_handleOceanAltitude;
	int32_t m_handleCameraPosition;
	int32_t m_handleWaveData;
	int32_t m_handleViewInverse;
	int32_t m_handleViewRatio;
	int32_t m_handleWorldOrigin;
	int32_t m_handleWorldExtent;
	int32_t m_handleHeightfield;
};

}
