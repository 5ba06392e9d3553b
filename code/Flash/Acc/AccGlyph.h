#pragma once

#include <cstdint>
#include <vector>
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

/*! Batches glyph quads: add computes a glyph's four corners on the CPU into the vertex buffer of
 * the frame being recorded, render draws what was added with one indexed draw. At most BatchSize
 * glyphs wait between two renders; more are dropped, with one warning per batch (the display
 * renderer draws a full batch before it adds more, so it loses none).
 *
 * Each frame in flight has vertex buffers of its own, and a frame's batches follow one another in
 * them, so every batch recorded in a frame keeps its own vertices until the render thread has drawn
 * that frame, however many batches the frame has: a frame's buffers are written again only when
 * the frame is recorded anew (beginFrame). A frame that needs more room gets another buffer.
 */
class AccGlyph : public Object
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr int32_t BatchSize = 300;
	//! Quads one vertex buffer holds: the room of eight full batches.
	static constexpr int32_t BufferQuads = 8 * BatchSize;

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

	//! Binds the shaders and makes one vertex buffer for each of the frames in flight (at least one).
	bool create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem, uint32_t frameCount = 1);

	/*! The frame of that index is recorded from now on; its earlier batches have been drawn, so its
	 * buffers are filled again from their start. An index outside the frames records into frame 0.
	 */
	void beginFrame(int32_t frameIndex);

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

	int32_t getGlyphCount() const { return m_glyphCount; }

	//! Vertex buffers made for all frames together.
	uint32_t getBufferCount() const;

private:
	// Locks room for one batch in the recorded frame's buffers, making a buffer when they are full; false when that fails.
	bool beginBatch();

	resource::ResourceRef<render::Shader> m_shader;
	resource::ResourceRef<render::Shader> m_maskedShader;
	Ref<render::IRenderSystem> m_renderSystem;
	std::vector<RefArray<render::VertexBuffer>> m_frames;
	Ref<render::IndexBuffer> m_indexBuffer;
	// The recorded frame, the buffer of it being filled, and the quads earlier batches took of that buffer.
	uint32_t m_frame = 0;
	uint32_t m_buffer = 0;
	int32_t m_firstQuad = 0;
	Vertex* m_write = nullptr;
	int32_t m_glyphCount = 0;
	// Whether the batch being filled has dropped a glyph and said so.
	bool m_dropReported = false;
};

}
