#pragma once

#include <atomic>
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
