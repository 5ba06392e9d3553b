#pragma once

#include <cstdint>
#include <vector>
#include "Core/Math/Vector4.h"
#include "Core/Ref.h"
#include "Render/Context/RenderBlock.h"
#include "Render/IndexBuffer.h"
#include "Render/Resource/Shader.h"
#include "Render/Types.h"
#include "Render/VertexBuffer.h"
#include "Resource/ResourceRef.h"
#include "Terrain/Heightfield.h"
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

class TerrainEntityData;
class TerrainSurface;
class TerrainSurfaceCache;

//! Draws one patch after rendering the block it carries first (the patch's surface bake), if any.
class TerrainRenderBlock : public render::SimpleRenderBlock
{
public:
	render::RenderBlock* renderFirst = nullptr;

	void render(render::IRenderView* renderView) const override;
};

/*! A heightfield drawn as W × W square patches of D × D vertices, each with its own static vertex
 * buffer, sharing one index buffer of four levels of detail. Each pass it culls the patches, sorts
 * the visible ones front to back and picks geometry and surface levels by distance; in colour
 * passes every patch is drawn with the surface its cache baked. It has no transform: the
 * heightfield is centred on the world origin. Rendering happens on one thread only.
 */
class TerrainEntity : public world::Entity
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr int32_t LevelCount = 4;

	TerrainEntity();

	~TerrainEntity() override;

	/*! Binds the heightfield and shader and builds the patches, the index buffer and the surface
	 * cache; false leaves the entity unusable. Patch layouts the index lists cannot draw are
	 * refused: D < 2, D − 1 not a multiple of 8, D² > 65536, K = 0, or no whole patch in the grid.
	 */
	bool create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem, const TerrainEntityData* data);

	//! Queues the visible patches of the view's pass.
	void render(render::RenderContext* renderContext, world::WorldRenderView* worldRenderView);

	void update(const world::EntityUpdate* update) override;

	//! trunc(distance / lodDistance) clamped to [0, 3]; negative or undefined quotients give 0.
	static int32_t getLevel(float distance, float lodDistance);

	uint32_t getPatchCount() const { return m_patchCount; }

	render::VertexBuffer* getPatchVertexBuffer(uint32_t patchIndex) const { return m_patches[patchIndex].vertexBuffer; }

	render::IndexBuffer* getIndexBuffer() const { return m_indexBuffer; }

	const render::Primitives& getPrimitives(int32_t level) const { return m_primitives[level]; }

	TerrainSurfaceCache* getSurfaceCache() const { return m_surfaceCache; }

private:
	struct Patch
	{
		Ref<render::VertexBuffer> vertexBuffer;
	};

	struct alignas(16) VisiblePatch
	{
		Vector4 corner;
		float distance;
		uint32_t patchIndex;
	};

	resource::ResourceRef<Heightfield> m_heightfield;
	resource::ResourceRef<render::Shader> m_shader;
	Ref<TerrainSurfaceCache> m_surfaceCache;
	Ref<TerrainSurface> m_surface;
	std::vector<Patch> m_patches;
	uint32_t m_patchCount = 0;
	Ref<render::IndexBuffer> m_indexBuffer;
	render::Primitives m_primitives[LevelCount];
	float m_patchLodDistance = 0.0f;
	float m_surfaceLodDistance = 0.0f;
	int32_t m_handleSurface;
	int32_t m_handleHeightfield;
	int32_t m_handleHeightfieldSize;
	int32_t m_handleNormals;
	int32_t m_handleNormalsSize;
	int32_t m_handleWorldOrigin;
	int32_t m_handleWorldExtent;
	int32_t m_handlePatchOrigin;
	int32_t m_handlePatchExtent;
};

}
