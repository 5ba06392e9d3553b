/*
 * Turns a trail's points into shader positions and queues an alpha-blended strip for them. The
 * vertices are the same for each trail and frame; only the parameters differ. The constructor
 * computes them, and until they have reached the buffer, render also queues a block that copies
 * them. That block ends by setting an atomic flag, which tells render to stop queueing copies.
 */
#include <cmath>
#include <cstring>
#include <utility>
#include <algorithm>
#include <limits>
#include "Core/Memory/AlignedArray.h"
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/IRenderSystem.h"
#include "Render/ParameterHandle.h"
#include "Render/VertexBuffer.h"
#include "Shared/Entity/TrailEntity.h"
#include "Shared/Entity/TrailEntityRenderer.h"
#include "World/WorldContext.h"
#include "World/WorldRenderView.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.TrailEntityRenderer", TrailEntityRenderer, world::IEntityRenderer)

namespace
{

const int32_t c_handleTrailPositions = render::getParameterHandle(L"TrailPositions");
const int32_t c_handleWidth = render::getParameterHandle(L"Width");

}

//! Copies the strip into the buffer where frames are drawn, ahead of the frame's draws.
class TrailEntityRenderer::UploadBlock : public render::RenderBlock
{
public:
	// A plain pointer: the renderer must outlive the queued block.
	TrailEntityRenderer* renderer = nullptr;

	void render(render::IRenderView*) const override { renderer->upload(); }
};

TrailEntityRenderer::TrailEntityRenderer(render::IRenderSystem* renderSystem)
{
	for (uint32_t k = 0; k < VertexCount; ++k)
	{
		// Even vertices lie on side +1 and odd ones on side -1, and two neighbours share an index:
		// vertices 6 and 7 become (1, 3) and (-1, 3).
		m_vertices[k * 2 + 0] = (k % 2 == 0) ? 1.0f : -1.0f;
		m_vertices[k * 2 + 1] = float(k / 2);
	}
	m_primitives.type = render::PtTriangleStrip;
	m_primitives.indexed = false;
	m_primitives.offset = 0;
	// A strip gains one triangle per vertex after the first two, so 40 vertices give 38.
	m_primitives.count = int32_t(VertexCount - 2);
	m_primitives.minIndex = 0;
	m_primitives.maxIndex = 0;

	// Without a render system there is no buffer, and render then returns before it queues
	// anything.
	if (renderSystem)
	{
		const render::VertexElements elements = { render::VertexElement(render::DuPosition, render::DtFloat2, 0) };
		m_vertexBuffer = renderSystem->createVertexBuffer(elements, VertexCount * 2 * sizeof(float), false);
	}
}

TrailEntityRenderer::~TrailEntityRenderer()
{
	if (m_vertexBuffer)
		m_vertexBuffer->destroy();
}

world::IEntityRenderer::TypeSet TrailEntityRenderer::getEntityTypes() const
{
	return TypeSet{ &TrailEntity::getClassTypeInfo() };
}

void TrailEntityRenderer::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, world::Entity* entity)
{
	TrailEntity* trail = checkedCast<TrailEntity>(entity);
	if (!trail || !m_vertexBuffer || !trail->getShader().validate())
		return;

	AlignedArray<Vector4> points;
	trail->getPoints(points);
	Vector4 positions[PositionCount];
	// The snapshot is moved in because buildPositions works on its own copy and changes it in
	// place.
	if (!buildPositions(std::move(points), positions))
		return;

	render::RenderContext* renderContext = worldContext->getRenderContext();
	// Several copies can be queued before the first one runs; upload tests the flag again, so
	// those after a successful one do nothing.
	if (!isUploaded())
	{
		auto* upload = renderContext->allocBlock<UploadBlock>();
		if (!upload)
			return;
		upload->renderer = this;
		upload->distance = -std::numeric_limits<float>::max();
		renderContext->draw(render::RqOpaque, upload);
	}

	auto* block = renderContext->allocBlock<render::SimpleRenderBlock>();
	auto* programParams = renderContext->allocBlock<render::ProgramParameters>();
	if (!block || !programParams)
		return;
	block->distance = std::numeric_limits<float>::max();
	block->shader = trail->getShader().get();
	block->programParams = programParams;
	block->vertexBuffer = m_vertexBuffer;
	block->primitives = &m_primitives;

	programParams->beginParameters(renderContext);
	programParams->setTechnique(worldRenderView->getTechnique());
	programParams->setVectorArrayParameter(c_handleTrailPositions, positions, int32_t(PositionCount));
	programParams->setFloatParameter(c_handleWidth, trail->getWidth());
	worldRenderView->setProgramParameters(programParams);
	programParams->endParameters(renderContext);
	renderContext->draw(render::RqAlphaBlend, block);
}

bool TrailEntityRenderer::buildPositions(AlignedArray<Vector4> points, Vector4 outPositions[PositionCount])
{
	const uint32_t count = std::min(points.size(), PositionCount);
	if (count <= 1)
		return false;

	// Shrinking tail: an old point slides towards the next newer one and reaches it at age 0.5.
	for (uint32_t k = 0; k + 1 < count; ++k)
	{
		// At age 0.25 f is 0.5 and the point lies halfway to the next. Going upwards matters:
		// points[k + 1] has not been moved yet, so the slides do not add up along the trail.
		const float f = points[k].w / 0.5f;
		points[k] = points[k] * SimdScalar(1.0f - f) + points[k + 1] * SimdScalar(f);
	}

	// Bend factor: 1 on a straight run, 0 where the trail doubles back.
	for (uint32_t k = 1; k + 1 < count; ++k)
	{
		// Until here w held an age, and from here on it receives the bend, so it is cleared from
		// the differences.
		const Vector4 d1 = normalize3((points[k] - points[k - 1]).asDirection());
		const Vector4 d2 = normalize3((points[k + 1] - points[k]).asDirection());
		// Rounding can push the dot product slightly past 1 or -1, where acos would return NaN.
		const float cosine = std::min(std::max(dot3(d1, d2), -1.0f), 1.0f);
		// The angle is scaled by 1/pi: a right angle gives 1 - 0.5 = 0.5.
		points[k].w = std::min(std::max(1.0f - std::acos(cosine) * 0.31830987f, 0.0f), 1.0f);
	}
	// The end points have a run on one side only, so no bend can be measured there: the oldest
	// copies its neighbour's value and the newest gets 1.
	points[0].w = points[1].w;
	points[count - 1].w = 1.0f;

	// With 19 points, entries 0 to 18 are the points and entries 19 and 20 repeat the newest
	// place.
	for (uint32_t k = 0; k < PositionCount; ++k)
		outPositions[k] = k < count ? points[k] : points[count - 1].asDirection();
	return true;
}

void TrailEntityRenderer::flush(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView)
{
}

void TrailEntityRenderer::upload()
{
	if (isUploaded())
		return;
	void* data = m_vertexBuffer->lock();
	// The flag stays unset when the lock fails, so a later render queues another try.
	if (!data)
		return;
	std::memcpy(data, m_vertices, sizeof(m_vertices));
	m_vertexBuffer->unlock();
	// Set last and with release order, so a thread that reads true through isUploaded also sees
	// the writes made before it.
	m_uploaded.store(true, std::memory_order_release);
}

}
