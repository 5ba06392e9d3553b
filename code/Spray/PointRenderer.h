#pragma once

#include <cstdint>
#include <mutex>
#include <vector>
#include "Core/Math/Plane.h"
#include "Core/Memory/AlignedArray.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Render/Types.h"
#include "Spray/Point.h"

namespace korvane::render
{
class IndexBuffer;
class IRenderSystem;
class RenderContext;
class Shader;
class VertexBuffer;
}

namespace korvane::world
{
class WorldRenderView;
}

namespace korvane::spray
{

/*! Turns particles into camera-facing quads: four vertices per particle, all at the particle's
 * position, which the effect's shader spreads by their corner, size and orientation. Each render
 * call appends one batch; flush queues one alpha-blended block per batch and moves on to the next
 * of four vertex buffers.
 *
 * The frame is built on the main thread while the render thread draws earlier ones, so no vertex
 * buffer is locked while building: the vertices go into a CPU copy that flush publishes, and a
 * block queued ahead of the batches copies it into the buffer on the render thread.
 */
class PointRenderer : public Object
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr uint32_t BufferCount = 4;

	//! Particles per frame, shared by every emitter drawn in it.
	static constexpr int32_t MaxPointCount = 4000;

	//! Taken off the budget of every call that brings this many particles or more...
	static constexpr uint32_t HeadRoomThreshold = 100;

	//! ...as head room for the emitters that follow.
	static constexpr int32_t HeadRoom = 40;

	//! Four elements of four floats.
	static constexpr uint32_t VertexSize = 64;

	static constexpr uint32_t VertexBufferSize = uint32_t(MaxPointCount) * 4 * VertexSize;

	//! Particles nearer than this to the camera plane are skipped.
	static constexpr float CullNear = 0.25f;

	//! Distance beyond CullNear over which particles fade in.
	static constexpr float FadeNear = 1.0f;

	//! The particles of one render call, drawn as one block.
	struct Batch
	{
		render::Shader* shader;
		int32_t firstIndex;
		//! Triangles.
		int32_t primitiveCount;
		//! The smallest camera-plane distance of its particles.
		float distance;
	};

	//! Position and orientation; velocity and random; corner, opacity and size; colour and age fraction.
	static render::VertexElements getVertexElements();

	//! Creates the four dynamic vertex buffers and the shared index buffer; without them nothing draws.
	explicit PointRenderer(render::IRenderSystem* renderSystem);

	~PointRenderer() override;

	/*! Appends the particles of one emitter, in array order, as far as the frame's budget goes;
	 * particles too near the camera plane or too faint are skipped but counted.
	 */
	void render(render::Shader* shader, const Plane& cameraPlane, const AlignedArray<Point>& points, float middleAge);

	//! Queues the batches written since the last flush and switches to the next vertex buffer.
	void flush(render::RenderContext* renderContext, world::WorldRenderView* worldRenderView);

	//! Destroys and releases the buffers.
	void destroy();

	//! The vertex buffer filled in this frame.
	int32_t getCurrent() const { return m_current; }

	//! Vertices written since the last flush.
	int32_t getVertexCount() const { return m_vertexCount; }

	const std::vector<Batch>& getBatches(uint32_t buffer) const { return m_batches[buffer]; }

	//! The vertices written since the last flush, 16 floats each.
	const float* getVertices() const { return reinterpret_cast<const float*>(m_vertices.data()); }

	render::VertexBuffer* getVertexBuffer(uint32_t buffer) const { return m_vertexBuffers[buffer]; }

	render::IndexBuffer* getIndexBuffer() const { return m_indexBuffer; }

private:
	class UploadBlock;

	Ref<render::VertexBuffer> m_vertexBuffers[BufferCount];
	Ref<render::IndexBuffer> m_indexBuffer;
	int32_t m_current = 0;
	int32_t m_vertexCount = 0;
	std::vector<Batch> m_batches[BufferCount];

	// Written by render on the building thread only.
	std::vector<uint8_t> m_vertices;

	// Guards the published copies, which the upload blocks read on the render thread.
	std::mutex m_lock;
	std::vector<uint8_t> m_published[BufferCount];
	uint32_t m_publishedSize[BufferCount] = {};
	bool m_uploadPending[BufferCount] = {};

	void upload(uint32_t buffer);
};

}
