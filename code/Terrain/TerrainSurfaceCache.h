#pragma once

#include <cstdint>
#include <vector>
#include "Core/Math/Vector4.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Rtti/TypeInfo.h"
#include "Render/Context/RenderBlock.h"

namespace korvane::render
{
class IRenderSystem;
class ISimpleTexture;
class ITexture;
class RenderContext;
class RenderTargetSet;
class ScreenRenderer;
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

class TerrainSurface;

/*! Bakes a patch's colour into a square target with the surface's first shader, drawn over a
 * full-screen quad: applies its parameters, begins the target, clears the colour and draws.
 */
class TerrainSurfaceRenderBlock : public render::RenderBlock
{
public:
	render::ScreenRenderer* screenRenderer = nullptr;
	render::RenderTargetSet* renderTargetSet = nullptr;

	void render(render::IRenderView* renderView) const override;
};

/*! One surface target per patch, re-baked only when the patch's surface level changes, when the
 * patch had left the view, or when the target lost its content. Targets move between the patches
 * and a free pool per level and are destroyed only by `destroy`, so during play no GPU resource is
 * made or freed once every level has as many targets as it ever shows at once. Used only from
 * the thread that builds frames.
 */
class TerrainSurfaceCache : public Object
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr int32_t LevelCount = 4;

	TerrainSurfaceCache();

	~TerrainSurfaceCache() override;

	//! False when the screen renderer cannot be made.
	bool create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem);

	/*! The patch's surface texture, and the block that bakes it before the patch is drawn (null
	 * when the cached surface is still good). Both empty when no target or shader can be had.
	 */
	void get(world::WorldRenderView* worldRenderView, render::RenderContext* renderContext, TerrainSurface* surface,
		render::ISimpleTexture* heightTexture, const Vector4& worldOrigin, const Vector4& worldExtent, const Vector4& patchOrigin,
		const Vector4& patchExtent, int32_t surfaceLevel, uint32_t patchIndex, render::RenderBlock*& outBlock,
		Ref<render::ITexture>& outTexture);

	//! Gives the patch's target back to the pool of its level.
	void flush(uint32_t patchIndex);

	void flushAll();

	//! Destroys every target and the screen renderer; nothing when no surface was ever asked for.
	void destroy();

	//! Texels per side of a surface of that level: 1024, 512, 256, 128.
	static int32_t getSurfaceSize(int32_t surfaceLevel);

	uint32_t getPoolSize(int32_t surfaceLevel) const { return m_pools[surfaceLevel].size(); }

	uint32_t getEntryCount() const { return uint32_t(m_entries.size()); }

	//! The target the patch holds, or null.
	render::RenderTargetSet* getTarget(uint32_t patchIndex) const;

private:
	struct Entry
	{
		int32_t level = 0;
		Ref<render::RenderTargetSet> target;
	};

	Ref<resource::IResourceManager> m_resourceManager;
	Ref<render::IRenderSystem> m_renderSystem;
	Ref<render::ScreenRenderer> m_screenRenderer;
	RefArray<render::RenderTargetSet> m_pools[LevelCount];
	std::vector<Entry> m_entries;
	int32_t m_handleHeightfield;
	int32_t m_handleHeightfieldSize;
	int32_t m_handleWorldOrigin;
	int32_t m_handleWorldExtent;
	int32_t m_handlePatchOrigin;
	int32_t m_handlePatchExtent;
};

}
