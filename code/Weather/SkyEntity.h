#pragma once

#include <cstdint>
#include "Core/Ref.h"
#include "Render/IndexBuffer.h"
#include "Render/Resource/Shader.h"
#include "Render/Types.h"
#include "Render/VertexBuffer.h"
#include "Resource/ResourceRef.h"
#include "World/Entity/Entity.h"

namespace korvane::render
{
class RenderContext;
}

namespace korvane::world
{
class WorldRenderView;
}

namespace korvane::weather
{

/*! The sky dome: 114 vertices that hold a ring fraction and an angle fraction instead of a place,
 * which the sky shader spreads over a sphere of the radius "SkyDomeRadius". Queued as the
 * farthest blended block, so it lies behind everything blended and fills what opaque blocks left.
 */
class SkyEntity : public world::Entity
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr uint32_t VertexCount = 114;
	static constexpr uint32_t IndexCount = 672;

	SkyEntity(render::VertexBuffer* vertexBuffer, render::IndexBuffer* indexBuffer, const render::Primitives& primitives,
		const resource::ResourceRef<render::Shader>& shader);

	~SkyEntity() override;

	void update(const world::EntityUpdate* update) override;

	//! Queues the dome unless the shader lacks the view's technique.
	void render(render::RenderContext* renderContext, const world::WorldRenderView* worldRenderView);

	//! The dome's vertices, two floats each, in buffer order.
	static void writeVertices(float* outVertices);

	//! The dome's 16-bit indices in buffer order.
	static void writeIndices(uint16_t* outIndices);

	static render::VertexElements getVertexElements();

	static render::Primitives getPrimitives();

	const render::Primitives& getPrimitivesRecord() const { return m_primitives; }

private:
	Ref<render::VertexBuffer> m_vertexBuffer;
	Ref<render::IndexBuffer> m_indexBuffer;
	render::Primitives m_primitives;
	resource::ResourceRef<render::Shader> m_shader;
	int32_t m_handleSkyDomeRadius;
};

}
