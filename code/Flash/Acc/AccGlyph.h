#pragma once

#include <cstdint>
#include "Core/Math/Matrix33.h"
#include "Core/Math/Vector4.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/SwfTypes.h"
#include "Resource/ResourceRef.h"

namespace korvane::render
{
class IndexBuffer;
class IRenderSystem;
class ITexture;
class RenderContext;
class Shader;
class VertexBuffer;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::flash
{

/*! Batches glyph quads: add computes a glyph's four corners on the CPU into the current dynamic
 * vertex buffer, render draws what was added with one indexed draw and moves on to the next of
 * BufferCount buffers, so a buffer is filled again only after the others have been drawn. At most
 * BatchSize glyphs wait between two renders; more are dropped with a warning.
 */
class AccGlyph : public Object
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr int32_t BufferCount = 24;
	static constexpr int32_t BatchSize = 300;

	//! Vertex of 20 bytes: position (movie twips), atlas coordinate, colour bytes R, G, B, A.
	struct Vertex
	{
		float x;
		float y;
		float u;
		float v;
		uint8_t color[4];
	};

	//! Corner i of a quad: position (u, v) within the glyph box and texture coordinate (u, v), in drawing order.
	static const Vector4& getCorner(int32_t index);

	bool create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem);

	/*! Queues one glyph: the box (minimum x, minimum y, maximum x, maximum y in glyph space)
	 * through the matrix, sampled from the atlas rectangle (x, y offset; x, y size), in the
	 * colour of the transform's multipliers (0 to 1; the addends are not read).
	 */
	void add(const Matrix33& transform, const SwfCxTransform& color, const Vector4& box, const Vector4& rect);

	/*! Draws the queued glyphs into the context (nothing when none wait). False when the context's
	 * arena ran out; the glyphs are dropped either way.
	 */
	bool render(render::RenderContext* renderContext, const Vector4& frameSize, const Vector4& viewSize, const Vector4& viewOffset,
		render::ITexture* texture, uint8_t maskReference);

	void destroy();

	int32_t getCurrentBuffer() const { return m_currentBuffer; }

	int32_t getGlyphCount() const { return m_glyphCount; }

private:
	resource::ResourceRef<render::Shader> m_shader;
	resource::ResourceRef<render::Shader> m_maskedShader;
	RefArray<render::VertexBuffer> m_vertexBuffers;
	Ref<render::IndexBuffer> m_indexBuffer;
	int32_t m_currentBuffer = 0;
	Vertex* m_write = nullptr;
	int32_t m_glyphCount = 0;
};

}
