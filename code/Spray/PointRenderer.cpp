/*
 * Builds particle quads in CPU memory and hands them to the render thread frame by frame. During a
 * frame, render appends vertices and at most one batch per call. Then flush swaps the vertices
 * into the published slot of the current buffer, queues an upload block followed by the batches,
 * and steps to the next slot. The render thread runs the upload block, which copies the published
 * bytes into the vertex buffer. The published copies, their sizes and pending flags are shared
 * under m_lock; the write position and batches belong to the building side.
 */
#include <algorithm>
#include <cstring>
#include <limits>
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/IRenderSystem.h"
#include "Render/IndexBuffer.h"
#include "Render/VertexBuffer.h"
#include "Spray/PointRenderer.h"
#include "World/WorldRenderView.h"

namespace korvane::spray
{
namespace
{

// Two triangles per quad: 4000 particles need 24000 indices.
constexpr uint32_t IndexCount = uint32_t(PointRenderer::MaxPointCount) * 6;

constexpr float MinimumOpacity = 1e-6f;

// Corners of a particle's four vertices, in writing order.
constexpr float Corners[4][2] = { { -1.0f, 1.0f }, { 1.0f, 1.0f }, { 1.0f, -1.0f }, { -1.0f, -1.0f } };

// Opacity rises from 0 at birth to 1 at middleAge, a fraction of the life span, then falls to 0 at
// the end. With middleAge 0.25 and a life span of 4 s, age 0.5 gives 0.5, age 1 gives 1 and age
// 2.5 gives 1 - 0.375 / 0.75 = 0.5.
float lifeOpacity(const Point& point, float middleAge)
{
	// A life span of 0 (or none at all) counts as over.
	float fraction = point.maxAge > 0.0f ? point.age / point.maxAge : 1.0f;
	// Written as a negation so that NaN also becomes 0, not just negative ages.
	if (!(fraction >= 0.0f))
		fraction = 0.0f;
	fraction = std::min(fraction, 1.0f);

	// Testing this branch first keeps a middleAge of 0 away from the division at the end, since
	// the fraction is at least 0 here.
	if (fraction >= middleAge)
	{
		// A middleAge of 1 leaves no time to fall, so the particle ends at full opacity instead of
		// dividing by zero.
		const float fall = 1.0f - middleAge;
		return fall > 0.0f ? 1.0f - (fraction - middleAge) / fall : 1.0f;
	}
	return fraction / middleAge;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.spray.PointRenderer", PointRenderer, Object)

//! Copies one published frame of vertices into its buffer on the render thread, ahead of its batches.
class PointRenderer::UploadBlock : public render::RenderBlock
{
public:
	// A plain pointer that render follows later, so the renderer must still exist when the block
	// runs.
	PointRenderer* renderer = nullptr;
	uint32_t buffer = 0;

	void render(render::IRenderView*) const override { renderer->upload(buffer); }
};

render::VertexElements PointRenderer::getVertexElements()
{
	// Byte offsets step by 16, one group of four floats each; they must match the order in which
	// render fills its vertex array.
	return {
		render::VertexElement(render::DuPosition, render::DtFloat4, 0, 0),
		render::VertexElement(render::DuCustom, render::DtFloat4, 16, 0),
		render::VertexElement(render::DuCustom, render::DtFloat4, 32, 1),
		render::VertexElement(render::DuCustom, render::DtFloat4, 48, 2)
	};
}

PointRenderer::PointRenderer(render::IRenderSystem* renderSystem)
{
	if (!renderSystem)
		return;

	const render::VertexElements vertexElements = getVertexElements();
	for (Ref<render::VertexBuffer>& vertexBuffer : m_vertexBuffers)
		vertexBuffer = renderSystem->createVertexBuffer(vertexElements, VertexBufferSize, true);

	// 16-bit indices are enough, as the highest vertex number is 4000 * 4 - 1 = 15999.
	m_indexBuffer = renderSystem->createIndexBuffer(render::ItUInt16, IndexCount * sizeof(uint16_t), false);
	auto* indices = m_indexBuffer ? static_cast<uint16_t*>(m_indexBuffer->lock()) : nullptr;
	if (!indices)
	{
		// Dropping the reference makes render return early, which matters because m_vertices is
		// still empty at this point.
		m_indexBuffer = nullptr;
		return;
	}
	for (uint32_t quad = 0; quad < uint32_t(MaxPointCount); ++quad)
	{
		// Quad 2 starts at vertex 8 and gets the indices 8, 9, 10 and 8, 10, 11, so both triangles
		// share the diagonal 8-10.
		const uint16_t v = uint16_t(quad * 4);
		const uint16_t quadIndices[6] = { v, uint16_t(v + 1), uint16_t(v + 2), v, uint16_t(v + 2), uint16_t(v + 3) };
		std::memcpy(indices + quad * 6, quadIndices, sizeof(quadIndices));
	}
	m_indexBuffer->unlock();

	// Allocated at full size because render writes through a raw pointer and does not grow it.
	m_vertices.resize(VertexBufferSize);
}

PointRenderer::~PointRenderer()
{
	destroy();
}

void PointRenderer::render(render::Shader* shader, const Plane& cameraPlane, const AlignedArray<Point>& points, float middleAge)
{
	if (!m_indexBuffer || !m_vertexBuffers[m_current])
		return;

	// With 3000 particles written, 1000 places are left; a call bringing 1000 particles gets 960
	// of them, so 40 remain for smaller emitters.
	int32_t budget = MaxPointCount - m_vertexCount / 4;
	if (points.size() >= HeadRoomThreshold)
		budget -= HeadRoom;
	// This can be negative: with 3980 particles written, a large call gets 20 - 40 = -20.
	const int32_t count = std::min(int32_t(points.size()), budget);
	if (count == 0)
		return;

	std::vector<Batch>& batches = m_batches[m_current];
	// The first index follows from the quads already written, six per particle. The distance
	// starts at the largest float so that the first particle kept replaces it. A negative count
	// leaves this batch without triangles, and flush passes over it.
	batches.push_back({ shader, (m_vertexCount / 4) * 6, 0, std::numeric_limits<float>::max() });
	if (count < 0)
		return;
	Batch& batch = batches.back();

	float* write = reinterpret_cast<float*>(m_vertices.data()) + size_t(m_vertexCount) * (VertexSize / sizeof(float));
	for (int32_t i = 0; i < count; ++i)
	{
		const Point& point = points[uint32_t(i)];
		const float distance = cameraPlane.signedDistance(point.position);
		// The negated test skips a NaN distance as well.
		if (!(distance >= CullNear))
			continue;

		// A distance of 0.75 gives (0.75 - 0.25) / 1 = 0.5; from 1.25 on there is no fade.
		const float fade = std::min((distance - CullNear) / FadeNear, 1.0f);
		const float opacity = lifeOpacity(point, middleAge) * fade;
		if (!(opacity >= MinimumOpacity))
			continue;

		const float ageFraction = point.maxAge > 0.0f ? std::clamp(point.age / point.maxAge, 0.0f, 1.0f) : 1.0f;
		for (const float* corner : Corners)
		{
			// All four vertices carry the same particle data and differ only in the corner.
			const float vertex[16] = {
				point.position.x, point.position.y, point.position.z, point.orientation,
				point.velocity.x, point.velocity.y, point.velocity.z, point.random,
				corner[0], corner[1], opacity, point.size,
				point.color.x, point.color.y, point.color.z, ageFraction
			};
			std::memcpy(write, vertex, sizeof(vertex));
			write += 16;
		}

		batch.distance = std::min(batch.distance, distance);
		// Only particles that pass both tests advance the counts, so skipped ones leave no gap in
		// the vertices or indices.
		batch.primitiveCount += 2;
		m_vertexCount += 4;
	}
}

void PointRenderer::flush(render::RenderContext* renderContext, world::WorldRenderView* worldRenderView)
{
	std::vector<Batch>& batches = m_batches[m_current];
	if (m_vertexCount == 0)
	{
		// Batches can exist without vertices, when all their particles were skipped; they must not
		// carry over into the next frame. The buffer index stays, as nothing was published.
		batches.clear();
		return;
	}

	const uint32_t buffer = uint32_t(m_current);
	{
		std::lock_guard<std::mutex> lock(m_lock);
		// Swapping moves the frame over without copying it, so the lock is held only briefly.
		m_published[buffer].swap(m_vertices);
		m_publishedSize[buffer] = uint32_t(m_vertexCount) * VertexSize;
		m_uploadPending[buffer] = true;
	}
	// The copy taken back is the one published four frames ago, or none yet.
	if (m_vertices.size() != VertexBufferSize)
		m_vertices.resize(VertexBufferSize);

	// Without the upload the batches would draw stale vertices; a full frame heap drops them all.
	auto* upload = renderContext->allocBlock<UploadBlock>();
	if (upload)
	{
		upload->renderer = this;
		upload->buffer = buffer;
		// Alpha-blended blocks are drawn far to near: this one comes before every batch.
		upload->distance = std::numeric_limits<float>::infinity();
		renderContext->draw(render::RqAlphaBlend, upload);

		for (const Batch& batch : batches)
		{
			if (!batch.shader || batch.primitiveCount <= 0)
				continue;
			auto* block = renderContext->allocBlock<render::IndexedRenderBlock>();
			// A batch needs both allocations. If either fails the loop ends: batches already
			// queued still draw, the rest are dropped.
			auto* programParams = block ? renderContext->allocBlock<render::ProgramParameters>() : nullptr;
			if (!programParams)
				break;
			block->distance = batch.distance;
			block->shader = batch.shader;
			block->programParams = programParams;
			block->indexBuffer = m_indexBuffer;
			block->vertexBuffer = m_vertexBuffers[buffer];
			block->primitive = render::PtTriangles;
			block->offset = batch.firstIndex;
			block->count = batch.primitiveCount;
			block->minIndex = 0;
			block->maxIndex = m_vertexCount;
			programParams->beginParameters(renderContext);
			programParams->setTechnique(worldRenderView->getTechnique());
			worldRenderView->setProgramParameters(programParams);
			programParams->endParameters(renderContext);
			renderContext->draw(render::RqAlphaBlend, block);
		}
	}

	batches.clear();
	// Moves on only after the blocks have taken their buffer index, going from 3 back to 0.
	m_current = (m_current + 1) % int32_t(BufferCount);
	m_vertexCount = 0;
}

// Clears the references as it goes, so the destructor can call it again after an explicit call.
void PointRenderer::destroy()
{
	if (m_indexBuffer)
		m_indexBuffer->destroy();
	m_indexBuffer = nullptr;
	for (Ref<render::VertexBuffer>& vertexBuffer : m_vertexBuffers)
	{
		if (vertexBuffer)
			vertexBuffer->destroy();
		vertexBuffer = nullptr;
	}
}

void PointRenderer::upload(uint32_t buffer)
{
	std::lock_guard<std::mutex> lock(m_lock);
	render::VertexBuffer* vertexBuffer = m_vertexBuffers[buffer];
	// The pending flag lets a published frame be copied once; a repeated block for the same buffer
	// does nothing.
	if (!m_uploadPending[buffer] || !vertexBuffer)
		return;
	void* data = vertexBuffer->lock();
	// A failed lock leaves the flag set, so the data still counts as not uploaded.
	if (!data)
		return;
	// The smaller of the two sizes keeps the copy inside the vertex buffer.
	std::memcpy(data, m_published[buffer].data(), std::min(m_publishedSize[buffer], vertexBuffer->getBufferSize()));
	vertexBuffer->unlock();
	m_uploadPending[buffer] = false;
}

}
