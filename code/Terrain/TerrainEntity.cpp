/*
 * Builds a heightfield's patch geometry once, then queues draw blocks for the patches each view
 * pass can see. create() turns height samples into one vertex buffer per patch and packs the index
 * lists of all levels into one buffer, from which render() picks a range by view depth. In colour
 * passes render() also asks the surface cache for the patch's texture, and any block that bakes it
 * travels inside the patch's own block. The index px + pz · W ties together vertex buffers,
 * visible list and cache entries.
 */
#include <algorithm>
#include <cstring>
#include "Core/Memory/AlignedArray.h"
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderContext.h"
#include "Render/IRenderSystem.h"
#include "Render/ISimpleTexture.h"
#include "Render/ParameterHandle.h"
#include "Resource/IResourceManager.h"
#include "Terrain/TerrainEntity.h"
#include "Terrain/TerrainEntityData.h"
#include "Terrain/TerrainPatchIndices.h"
#include "Terrain/TerrainSurface.h"
#include "Terrain/TerrainSurfaceCache.h"
#include "World/WorldRenderView.h"

namespace korvane::terrain
{

void TerrainRenderBlock::render(render::IRenderView* renderView) const
{
	// The bake fills the render target whose texture this patch is given as its surface, so it has
	// to run before the patch is drawn.
	if (renderFirst)
		renderFirst->render(renderView);
	SimpleRenderBlock::render(renderView);
}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.terrain.TerrainEntity", TerrainEntity, world::Entity)

TerrainEntity::TerrainEntity()
:	m_handleSurface(render::getParameterHandle(L"Surface"))
,	m_handleHeightfield(render::getParameterHandle(L"Heightfield"))
,	m_handleHeightfieldSize(render::getParameterHandle(L"HeightfieldSize"))
,	m_handleNormals(render::getParameterHandle(L"Normals"))
,	m_handleNormalsSize(render::getParameterHandle(L"NormalsSize"))
,	m_handleWorldOrigin(render::getParameterHandle(L"WorldOrigin"))
,	m_handleWorldExtent(render::getParameterHandle(L"WorldExtent"))
,	m_handlePatchOrigin(render::getParameterHandle(L"PatchOrigin"))
,	m_handlePatchExtent(render::getParameterHandle(L"PatchExtent"))
{
}

TerrainEntity::~TerrainEntity() = default;

bool TerrainEntity::create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem, const TerrainEntityData* data)
{
	if (!resourceManager || !renderSystem || !data)
		return false;

	m_heightfield = data->getHeightfield();
	if (!resourceManager->bind(m_heightfield) || !m_heightfield.validate())
		return false;
	m_shader = data->getShader();
	if (!resourceManager->bind(m_shader) || !m_shader.validate())
		return false;

	const Ref<Heightfield> heightfield = m_heightfield.get();
	const uint32_t size = heightfield->getSize();
	const uint32_t d = heightfield->getPatchDim();
	const uint32_t k = heightfield->getDetailSkip();
	// The longest step, at level 3, spans 8 vertices, so D − 1 must divide by 8 for the quads to
	// end exactly on the border. D ≤ 256 keeps the highest index, D² − 1, within 16 bits. The
	// product is taken in 64 bits so that a large K cannot wrap past the size test, and passing
	// that test makes W at least 1.
	if (d < 2 || (d - 1) % 8 != 0 || d > 256 || k == 0 || uint64_t(d) * k > size)
		return false;
	const uint32_t samplesPerPatch = d * k;
	const uint32_t w = size / samplesPerPatch;
	const uint16_t* heights = heightfield->getHeights();

	const render::VertexElements elements = { render::VertexElement(render::DuPosition, render::DtFloat3, 0, 0) };
	m_patches.reserve(size_t(w) * w);
	for (uint32_t pz = 0; pz < w; ++pz)
	{
		for (uint32_t px = 0; px < w; ++px)
		{
			// Three 4-byte floats make the 12 bytes of a vertex; D = 17 gives 17 · 17 · 12 = 3468
			// bytes a patch.
			Ref<render::VertexBuffer> vertexBuffer = renderSystem->createVertexBuffer(elements, d * d * 12, false);
			if (!vertexBuffer)
				return false;
			auto* vertex = static_cast<float*>(vertexBuffer->lock());
			if (!vertex)
				return false;
			for (uint32_t r = 0; r < d; ++r)
			{
				for (uint32_t c = 0; c < d; ++c)
				{
					const float fx = float(c) / float(d - 1);
					const float fz = float(r) / float(d - 1);
					// The last column reads the first sample of the next patch, so neighbours
					// agree on the heights along their shared edge. With size 256, D = 17 and K =
					// 1, patch 0 ends at sample 17, where patch 1 begins. The clamp holds the
					// outermost patches inside the grid: with size 255 the last column would ask
					// for 255 and gets 254.
					const uint32_t sx = std::min(uint32_t(fx * float(samplesPerPatch)) + px * samplesPerPatch, size - 1);
					const uint32_t sz = std::min(uint32_t(fz * float(samplesPerPatch)) + pz * samplesPerPatch, size - 1);
					*vertex++ = fx;
					*vertex++ = float(heights[size_t(sz) * size + sx]) * (1.0f / 65535.0f);
					*vertex++ = fz;
				}
			}
			vertexBuffer->unlock();
			m_patches.push_back({ vertexBuffer });
		}
	}

	std::vector<uint16_t> indices;
	for (int32_t level = 0; level < LevelCount; ++level)
	{
		// Each level is a range of the shared list, with the offset counted in indices and the
		// count in triangles. For D = 17, level 0 has 16 · 16 · 2 = 512 triangles, so level 1
		// starts at index 1536.
		const size_t first = indices.size();
		TerrainPatchIndices::build(d, level, indices);
		render::Primitives& primitives = m_primitives[level];
		primitives.type = render::PtTriangles;
		primitives.indexed = true;
		primitives.offset = int32_t(first);
		primitives.count = int32_t((indices.size() - first) / 3);
		primitives.minIndex = 0;
		primitives.maxIndex = int32_t(d * d - 1);
	}

	m_indexBuffer = renderSystem->createIndexBuffer(render::ItUInt16, uint32_t(indices.size() * 2), false);
	if (!m_indexBuffer)
		return false;
	void* indexData = m_indexBuffer->lock();
	if (!indexData)
		return false;
	std::memcpy(indexData, indices.data(), indices.size() * 2);
	m_indexBuffer->unlock();

	m_surfaceCache = new TerrainSurfaceCache();
	if (!m_surfaceCache->create(resourceManager, renderSystem))
		return false;

	m_surface = data->getSurface();
	// Set only once every step that can fail is done: a patch count still at zero makes render()
	// return without drawing.
	m_patchCount = w;
	m_patchLodDistance = data->getPatchLodDistance();
	m_surfaceLodDistance = data->getSurfaceLodDistance();
	return true;
}

int32_t TerrainEntity::getLevel(float distance, float lodDistance)
{
	const float f = distance / lodDistance;
	// The negated test also catches a NaN quotient, such as 0 / 0, for which every ordered
	// comparison is false.
	if (!(f >= 1.0f))
		return 0;
	// The clamp comes before the conversion because turning a huge or infinite float into an
	// integer is undefined. A distance of 250 with a level distance of 100 gives 2.5, so level 2.
	return f >= 3.0f ? 3 : int32_t(f);
}

void TerrainEntity::render(render::RenderContext* renderContext, world::WorldRenderView* worldRenderView)
{
	// One list for every terrain: rendering happens on one thread only.
	static AlignedArray<VisiblePatch> s_visible;
	// The list outlives the call, so it is emptied first; otherwise the patches of the previous
	// pass would be drawn again.
	s_visible.resize(0);

	if (!m_heightfield.validate() || !m_shader.validate() || !m_surface)
		return;
	const Ref<Heightfield> heightfield = m_heightfield.get();
	render::Shader* shader = m_shader.get();
	const int32_t technique = worldRenderView->getTechnique();
	if (!shader->hasTechnique(technique) || m_patchCount == 0)
		return;
	render::ISimpleTexture* heightTexture = heightfield->getHeightTexture();
	render::ISimpleTexture* normalTexture = heightfield->getNormalTexture();
	if (!heightTexture || !normalTexture)
		return;

	// Only colour passes touch the surface cache. In depth, shadow and velocity passes a culled
	// patch keeps its baked surface, so a shadow view that misses a patch does not discard what a
	// colour view is using.
	const bool colorPass = technique != render::getParameterHandle(L"Depth") && technique != render::getParameterHandle(L"Shadow") &&
		technique != render::getParameterHandle(L"Velocity");

	const Vector4& e = heightfield->getWorldExtent();
	const float w = float(m_patchCount);
	const Vector4 extent(e.x / w, e.y, e.z / w, 0.0f);
	// This is the full diagonal of the patch box, twice what a sphere around its centre needs, so
	// culling leans towards keeping patches.
	const float radius = length3(extent);
	const Vector4 origin = -e * SimdScalar(0.5f);
	const Matrix44& view = worldRenderView->getView();
	// The third column of the view matrix is the viewing direction in world space, since points
	// are multiplied as row vectors. The dot product with it gives depth along the view, not
	// straight-line distance; it is negative for a centre behind the eye, which getLevel() maps to
	// level 0.
	const Vector4 axis(view(0, 2), view(1, 2), view(2, 2), 0.0f);
	const Vector4& eye = worldRenderView->getEyePosition();
	const Frustum& frustum = worldRenderView->getCullFrustum();

	for (uint32_t pz = 0; pz < m_patchCount; ++pz)
	{
		for (uint32_t px = 0; px < m_patchCount; ++px)
		{
			const uint32_t patchIndex = px + pz * m_patchCount;
			const Vector4 corner(origin.x + float(px) * extent.x, origin.y, origin.z + float(pz) * extent.z, 1.0f);
			const Vector4 center = corner + extent * SimdScalar(0.5f);
			// A patch that leaves the view hands its target back to the pool. All culling ends
			// before the first surface is requested, so patches that come into view in this pass
			// can reuse those targets.
			if (frustum.inside(center * view, SimdScalar(radius)))
				s_visible.push_back({ corner, dot3(center - eye, axis), patchIndex });
			else if (colorPass)
				m_surfaceCache->flush(patchIndex);
		}
	}

	// Nearest first also means that when a block allocation below fails and the loop ends, the
	// patches left out are the farthest ones.
	std::sort(s_visible.begin(), s_visible.end(), [](const VisiblePatch& a, const VisiblePatch& b) { return a.distance < b.distance; });

	for (const VisiblePatch& visible : s_visible)
	{
		const int32_t patchLevel = getLevel(visible.distance, m_patchLodDistance);
		// Geometry and surface detail fall off separately. At depth 250, level distances of 1500
		// and 100 give geometry level 0 and surface level 2.
		const int32_t surfaceLevel = getLevel(visible.distance, m_surfaceLodDistance);

		auto* block = renderContext->allocBlock<TerrainRenderBlock>();
		if (!block)
			return;
		// Stays null outside colour passes, and also when the cache cannot supply a surface; the
		// patch is queued all the same.
		Ref<render::ITexture> surfaceTexture;
		if (colorPass)
			m_surfaceCache->get(worldRenderView, renderContext, m_surface, heightTexture, origin, e, visible.corner, extent, surfaceLevel,
				visible.patchIndex, block->renderFirst, surfaceTexture);

		auto* programParams = renderContext->allocBlock<render::ProgramParameters>();
		if (!programParams)
			return;
		block->distance = visible.distance;
		block->shader = shader;
		block->programParams = programParams;
		block->indexBuffer = m_indexBuffer;
		block->vertexBuffer = m_patches[visible.patchIndex].vertexBuffer;
		block->primitives = &m_primitives[patchLevel];

		programParams->beginParameters(renderContext);
		programParams->setTechnique(technique);
		worldRenderView->setProgramParameters(programParams);
		programParams->setTextureParameter(m_handleSurface, surfaceTexture);
		programParams->setTextureParameter(m_handleHeightfield, heightTexture);
		programParams->setFloatParameter(m_handleHeightfieldSize, float(heightTexture->getWidth()));
		programParams->setTextureParameter(m_handleNormals, normalTexture);
		programParams->setFloatParameter(m_handleNormalsSize, float(normalTexture->getWidth()));
		programParams->setVectorParameter(m_handleWorldOrigin, origin);
		programParams->setVectorParameter(m_handleWorldExtent, e);
		// Patch vertices run from 0 to 1 in x and z, and in height too, so the corner and extent
		// are what tell the shader where this patch lies.
		programParams->setVectorParameter(m_handlePatchOrigin, visible.corner);
		programParams->setVectorParameter(m_handlePatchExtent, extent);
		programParams->endParameters(renderContext);

		renderContext->draw(render::RqOpaque, block);
	}
}

void TerrainEntity::update(const world::EntityUpdate*)
{
}

}
