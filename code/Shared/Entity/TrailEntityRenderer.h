#pragma once

#include <atomic>
#include "Core/Math/Vector4.h"
#include "Core/Memory/AlignedArray.h"
#include "Core/Ref.h"
#include "Render/Types.h"
#include "World/IEntityRenderer.h"

namespace korvane::render
{
class IRenderSystem;
class VertexBuffer;
}

namespace game
{

/*! Draws trails as a strip of 40 vertices whose geometry the trail shader builds from 21
 * positions. The strip never changes; it is written once from a copy kept here, by a block
 * that runs on the thread that draws, so no buffer is locked while a frame is built.
 */
class TrailEntityRenderer : public korvane::world::IEntityRenderer
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr uint32_t VertexCount = 40;

	//! Positions handed to the shader.
	static constexpr uint32_t PositionCount = 21;

	explicit TrailEntityRenderer(korvane::render::IRenderSystem* renderSystem);

	~TrailEntityRenderer() override;

	TypeSet getEntityTypes() const override;

	void render(korvane::world::WorldContext* worldContext, korvane::world::WorldRenderView* worldRenderView, korvane::world::Entity* entity) override;

	void flush(korvane::world::WorldContext* worldContext, korvane::world::WorldRenderView* worldRenderView) override;

	/*! The 21 positions handed to the shader from a trail's points: each point slides towards the
	 * next newer one as it ages, w becomes the bend factor (1 straight, 0 doubling back), and the
	 * newest position repeats with w = 0. False, with nothing to draw, for fewer than two points.
	 */
	static bool buildPositions(korvane::AlignedArray<korvane::Vector4> points, korvane::Vector4 outPositions[PositionCount]);

	korvane::render::VertexBuffer* getVertexBuffer() const { return m_vertexBuffer; }

	//! Whether the strip has reached its buffer.
	bool isUploaded() const { return m_uploaded.load(std::memory_order_acquire); }

private:
	class UploadBlock;

	korvane::Ref<korvane::render::VertexBuffer> m_vertexBuffer;
	korvane::render::Primitives m_primitives;
	//! The strip: (+1 or -1, pair index) per vertex.
	float m_vertices[VertexCount * 2];
	//! Set on the drawing thread once the strip is in the buffer.
	std::atomic<bool> m_uploaded{ false };

	void upload();
};

}
