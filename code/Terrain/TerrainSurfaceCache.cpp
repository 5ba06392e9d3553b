/*
 * Keeps one baked surface texture per terrain patch and recycles render targets through a pool for
 * each size. get() returns the texture at once when the patch already has valid content at the
 * wanted level; otherwise it takes or creates a target and also returns a block, which the caller
 * must render before using the texture. flush() moves a patch's target to the pool of its level,
 * where the next get() for that level finds it. create() must come first, as it supplies the
 * render system and the screen renderer that the bakes use.
 */
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderContext.h"
#include "Render/IRenderSystem.h"
#include "Render/IRenderView.h"
#include "Render/ISimpleTexture.h"
#include "Render/ParameterHandle.h"
#include "Render/RenderTargetSet.h"
#include "Render/Resource/Shader.h"
#include "Render/ScreenRenderer.h"
#include "Resource/IResourceManager.h"
#include "Terrain/TerrainSurface.h"
#include "Terrain/TerrainSurfaceCache.h"
#include "World/WorldRenderView.h"

namespace korvane::terrain
{

void TerrainSurfaceRenderBlock::render(render::IRenderView* renderView) const
{
	applyParameters();
	// When the target cannot be begun there is nothing to end, so the block leaves without
	// drawing.
	if (!renderView->begin(renderTargetSet, 0, false))
		return;
	const render::Color4f clearColor{ 0.0f, 0.0f, 0.0f, 0.0f };
	renderView->clear(render::ClearColor, &clearColor, 0.0f, 0);
	screenRenderer->draw(renderView, shader);
	renderView->end();
}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.terrain.TerrainSurfaceCache", TerrainSurfaceCache, Object)

TerrainSurfaceCache::TerrainSurfaceCache()
:	m_handleHeightfield(render::getParameterHandle(L"Heightfield"))
,	m_handleHeightfieldSize(render::getParameterHandle(L"HeightfieldSize"))
,	m_handleWorldOrigin(render::getParameterHandle(L"WorldOrigin"))
,	m_handleWorldExtent(render::getParameterHandle(L"WorldExtent"))
,	m_handlePatchOrigin(render::getParameterHandle(L"PatchOrigin"))
,	m_handlePatchExtent(render::getParameterHandle(L"PatchExtent"))
{
}

TerrainSurfaceCache::~TerrainSurfaceCache()
{
	destroy();
}

bool TerrainSurfaceCache::create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem)
{
	m_resourceManager = resourceManager;
	m_renderSystem = renderSystem;
	m_screenRenderer = new render::ScreenRenderer();
	// The null test comes first, so the screen renderer is never created from a null system.
	return renderSystem && m_screenRenderer->create(renderSystem);
}

int32_t TerrainSurfaceCache::getSurfaceSize(int32_t surfaceLevel)
{
	// Each level halves the side: 1024, 512, 256 and 128 texels for levels 0 to 3.
	return 1024 >> surfaceLevel;
}

render::RenderTargetSet* TerrainSurfaceCache::getTarget(uint32_t patchIndex) const
{
	// Null both for a patch the cache has not met yet and for one whose target was flushed.
	return patchIndex < m_entries.size() ? m_entries[patchIndex].target.ptr() : nullptr;
}

void TerrainSurfaceCache::get(world::WorldRenderView* worldRenderView, render::RenderContext* renderContext, TerrainSurface* surface,
	render::ISimpleTexture* heightTexture, const Vector4& worldOrigin, const Vector4& worldExtent, const Vector4& patchOrigin,
	const Vector4& patchExtent, int32_t surfaceLevel, uint32_t patchIndex, render::RenderBlock*& outBlock,
	Ref<render::ITexture>& outTexture)
{
	// Cleared before any test, so each early return below leaves the caller with no block and no
	// texture.
	outBlock = nullptr;
	outTexture = nullptr;
	if (surfaceLevel < 0 || surfaceLevel >= LevelCount)
		return;

	if (patchIndex < m_entries.size())
	{
		Entry& entry = m_entries[patchIndex];
		// A change of level or lost content counts as a miss. Going from level 1 to 2 puts the
		// 512-texel target into pool 1 and takes a 256-texel one from pool 2. When only the
		// content was lost, the flushed target is the last in its pool and comes straight back.
		if (entry.level == surfaceLevel && entry.target && entry.target->isContentValid())
		{
			outTexture = entry.target->getColorTexture(0);
			return;
		}
		flush(patchIndex);
	}
	else
		m_entries.resize(size_t(patchIndex) + 1);

	Ref<render::RenderTargetSet> target;
	RefArray<render::RenderTargetSet>& pool = m_pools[surfaceLevel];
	if (pool.size() > 0)
	{
		// The reference is taken before the pool shrinks, which keeps the target alive in between.
		target = pool.back();
		pool.resize(pool.size() - 1);
	}
	else
	{
		render::RenderTargetSetCreateDesc desc;
		desc.count = 1;
		desc.width = getSurfaceSize(surfaceLevel);
		desc.height = getSurfaceSize(surfaceLevel);
		desc.multiSample = 0;
		desc.depthStencil = false;
		desc.targets[0] = render::TfR8G8B8A8;
		target = m_renderSystem ? m_renderSystem->createRenderTargetSet(desc) : nullptr;
		if (!target)
			return;
	}

	// Without a layer or a bindable shader the target is let go, not pooled.
	if (!surface || surface->getLayers().empty() || !m_resourceManager)
		return;
	resource::ResourceRef<render::Shader>& layer = surface->getLayers()[0];
	if (!m_resourceManager->bind(layer) || !layer.validate())
		return;

	auto* block = renderContext->allocBlock<TerrainSurfaceRenderBlock>();
	auto* programParams = renderContext->allocBlock<render::ProgramParameters>();
	if (!block || !programParams)
		return;
	block->distance = 0.0f;
	block->shader = layer.get();
	block->screenRenderer = m_screenRenderer;
	block->renderTargetSet = target;
	block->programParams = programParams;

	programParams->beginParameters(renderContext);
	programParams->setTechnique(worldRenderView->getTechnique());
	worldRenderView->setProgramParameters(programParams);
	programParams->setTextureParameter(m_handleHeightfield, heightTexture);
	programParams->setFloatParameter(m_handleHeightfieldSize, heightTexture ? float(heightTexture->getWidth()) : 0.0f);
	programParams->setVectorParameter(m_handleWorldOrigin, worldOrigin);
	programParams->setVectorParameter(m_handleWorldExtent, worldExtent);
	programParams->setVectorParameter(m_handlePatchOrigin, patchOrigin);
	programParams->setVectorParameter(m_handlePatchExtent, patchExtent);
	programParams->endParameters(renderContext);

	// The entry is written only after everything has succeeded. A call that fails earlier leaves
	// the patch without a target, so the next call tries again.
	m_entries[patchIndex].level = surfaceLevel;
	m_entries[patchIndex].target = target;
	outBlock = block;
	outTexture = target->getColorTexture(0);
}

void TerrainSurfaceCache::flush(uint32_t patchIndex)
{
	if (patchIndex >= m_entries.size())
		return;
	Entry& entry = m_entries[patchIndex];
	if (!entry.target)
		return;
	// The stored level selects the pool, so it must match the size the target was created with.
	// Clearing the entry afterwards keeps a second flush from pooling the same target twice.
	m_pools[entry.level].push_back(entry.target);
	entry.target = nullptr;
}

void TerrainSurfaceCache::flushAll()
{
	for (uint32_t i = 0; i < uint32_t(m_entries.size()); ++i)
		flush(i);
	// With the entries gone, the next request for any patch is a miss and bakes again.
	m_entries.clear();
}

void TerrainSurfaceCache::destroy()
{
	if (m_entries.empty())
		return;
	// Gathers the targets still held by patches into the pools, so that the loop below reaches
	// them as well.
	flushAll();
	for (RefArray<render::RenderTargetSet>& pool : m_pools)
	{
		// Targets are destroyed while the pool still holds its references; clearing first could
		// release them before this call.
		for (render::RenderTargetSet* target : pool)
			target->destroy();
		pool.clear();
	}
	if (m_screenRenderer)
		m_screenRenderer->destroy();
	m_screenRenderer = nullptr;
}

}
