/*
 * Draws the sky as an indexed mesh of seven rings closed by two poles, and supplies that mesh's
 * contents. The static writers, the vertex layout and the primitive range describe the same mesh,
 * so they must change together. Each render call queues one block with the view's own parameters
 * and a dome radius equal to the far distance.
 */
#include <limits>
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/ParameterHandle.h"
#include "Weather/SkyEntity.h"
#include "World/WorldRenderView.h"

namespace korvane::weather
{
namespace
{

constexpr uint32_t RingCount = 7;
constexpr uint32_t SegmentCount = 16;
// The poles follow the 7 × 16 = 112 ring vertices, so these indices must match the order in
// writeVertices.
constexpr uint16_t TopPole = 112;
constexpr uint16_t BottomPole = 113;

// Wraps around the ring: segment 0 gives 15, which closes the seam.
uint16_t previousSegment(uint32_t j)
{
	return uint16_t((j + SegmentCount - 1) % SegmentCount);
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.weather.SkyEntity", SkyEntity, world::Entity)

SkyEntity::SkyEntity(render::VertexBuffer* vertexBuffer, render::IndexBuffer* indexBuffer, const render::Primitives& primitives,
	const resource::ResourceRef<render::Shader>& shader)
:	m_vertexBuffer(vertexBuffer)
,	m_indexBuffer(indexBuffer)
,	m_primitives(primitives)
,	m_shader(shader)
,	m_handleSkyDomeRadius(render::getParameterHandle(L"SkyDomeRadius"))
{
}

SkyEntity::~SkyEntity() = default;

void SkyEntity::update(const world::EntityUpdate*)
{
}

void SkyEntity::render(render::RenderContext* renderContext, const world::WorldRenderView* worldRenderView)
{
	if (!m_shader.validate())
		return;
	render::Shader* shader = m_shader.get();
	if (!shader->hasTechnique(worldRenderView->getTechnique()))
		return;

	auto* block = renderContext->allocBlock<render::SimpleRenderBlock>();
	if (!block)
		return;
	// No finite distance is larger, so no other block can be placed farther away than the sky.
	block->distance = std::numeric_limits<float>::max();
	block->shader = shader;
	block->programParams = renderContext->allocBlock<render::ProgramParameters>();
	if (!block->programParams)
		return;
	block->indexBuffer = m_indexBuffer;
	block->vertexBuffer = m_vertexBuffer;
	// The block holds a pointer to this member, so the entity must outlive the queued draw.
	block->primitives = &m_primitives;

	block->programParams->beginParameters(renderContext);
	block->programParams->setTechnique(worldRenderView->getTechnique());
	worldRenderView->setProgramParameters(block->programParams);
	block->programParams->setFloatParameter(m_handleSkyDomeRadius, worldRenderView->getViewFrustum().getFarZ());
	block->programParams->endParameters(renderContext);

	renderContext->draw(render::RqAlphaBlend, block);
}

void SkyEntity::writeVertices(float* outVertices)
{
	// Writes 114 vertices of two floats, 228 in all; the first component runs from 1/7 to 1 over
	// the rings and is 0 and 2 at the poles.
	float* v = outVertices;
	for (uint32_t i = 1; i <= RingCount; ++i)
	{
		for (uint32_t j = 0; j < SegmentCount; ++j)
		{
			*v++ = float(i) * 0.14285715f;
			*v++ = float(j) * 0.0625f;
		}
	}
	*v++ = 0.0f;
	*v++ = 0.0f;
	*v++ = 2.0f;
	*v++ = 0.0f;
}

void SkyEntity::writeIndices(uint16_t* outIndices)
{
	uint16_t* at = outIndices;
	const auto triangle = [&at](uint32_t a, uint32_t b, uint32_t c) {
		*at++ = uint16_t(a);
		*at++ = uint16_t(b);
		*at++ = uint16_t(c);
	};
	for (uint32_t r = 0; r < RingCount - 1; ++r)
	{
		const uint32_t o = r * SegmentCount;
		for (uint32_t j = 0; j < SegmentCount; ++j)
		{
			const uint32_t p = previousSegment(j);
			// Two triangles fill the quad between neighbouring rings; for r = 0, j = 0 they are
			// (0, 16, 15) and (15, 16, 31).
			triangle(o + j, o + j + SegmentCount, o + p);
			triangle(o + p, o + j + SegmentCount, o + p + SegmentCount);
		}
	}
	for (uint32_t j = 0; j < SegmentCount; ++j)
		triangle(previousSegment(j), TopPole, j);
	const uint32_t lastRing = (RingCount - 1) * SegmentCount;
	// The ring vertices swap places compared with the top fan, which keeps the winding consistent:
	// j = 0 gives (96, 113, 111).
	for (uint32_t j = 0; j < SegmentCount; ++j)
		triangle(j + lastRing, BottomPole, previousSegment(j) + lastRing);
}

render::VertexElements SkyEntity::getVertexElements()
{
	return { render::VertexElement(render::DuPosition, render::DtFloat2, 0) };
}

render::Primitives SkyEntity::getPrimitives()
{
	render::Primitives primitives;
	primitives.type = render::PtTriangles;
	primitives.indexed = true;
	primitives.offset = 0;
	// Counts triangles, not indices; writeIndices emits 6 × 16 × 2 + 2 × 16 = 224 of them.
	primitives.count = int32_t(IndexCount / 3);
	primitives.minIndex = 0;
	primitives.maxIndex = int32_t(VertexCount - 1);
	return primitives;
}

}
