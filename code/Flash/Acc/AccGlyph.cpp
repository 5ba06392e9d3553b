/*
 * Turns queued glyphs into indexed quad draws through vertex memory that stays locked between
 * calls. The first add after a render locks room for a whole batch and leaves a write pointer in
 * it; later adds advance that pointer, and render unlocks the buffer, moves the fill position past
 * the quads written and records one draw block. The write pointer doubles as the state flag: it is
 * non-null exactly while a batch is open, and beginFrame, render and destroy each close an open
 * batch. Calls run create, then beginFrame, then add and render in turn for each batch.
 */
#include "Flash/Acc/AccGlyph.h"

#include <algorithm>
#include "Core/Log/Log.h"
#include "Flash/Acc/AccRecording.h"
#include "Flash/Acc/AccShaders.h"
#include "Render/IRenderSystem.h"
#include "Render/IndexBuffer.h"
#include "Render/ITexture.h"
#include "Render/Resource/Shader.h"
#include "Render/VertexBuffer.h"
#include "Resource/IResourceManager.h"

namespace korvane::flash
{
namespace
{

// Positions (u, v, 1, 0) over the glyph box; the texture coordinate of each corner is its (u, v).
const Vector4 Corners[4] = {
	Vector4(0.0f, 0.0f, 1.0f, 0.0f),
	Vector4(1.0f, 0.0f, 1.0f, 0.0f),
	Vector4(1.0f, 1.0f, 1.0f, 0.0f),
	Vector4(0.0f, 1.0f, 1.0f, 0.0f),
};

uint8_t toByte(float channel)
{
	// Channels outside 0 to 1 are not expected; they are held to the byte's range rather than wrapped.
	const float scaled = channel * 255.0f;
	// The product is truncated, not rounded: 0.5 gives 127.5 and so 127. A NaN fails both
	// comparisons and becomes 0, so the integer cast never sees one.
	return scaled >= 255.0f ? uint8_t(255) : scaled > 0.0f ? uint8_t(int32_t(scaled)) : uint8_t(0);
}

Ref<render::VertexBuffer> createBuffer(render::IRenderSystem* renderSystem)
{
	// The offsets 0, 8 and 16 have to follow the members of Vertex, since add writes that struct
	// straight into the locked memory.
	const render::VertexElements layout = { render::VertexElement(render::DuPosition, render::DtFloat2, 0),
		render::VertexElement(render::DuCustom, render::DtFloat2, 8, 0), render::VertexElement(render::DuColor, render::DtByte4N, 16) };
	return renderSystem->createVertexBuffer(layout, AccGlyph::BufferQuads * 4 * sizeof(AccGlyph::Vertex), true);
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AccGlyph", AccGlyph, Object)

const Vector4& AccGlyph::getCorner(int32_t index)
{
	// The mask wraps the index instead of reading outside the table: 4 gives corner 0, −1 gives
	// corner 3.
	return Corners[index & 3];
}

bool AccGlyph::create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem, uint32_t frameCount)
{
	acc::parameterHandles();
	if (!resourceManager || !renderSystem)
		return false;
	m_shader = getAccShaderGuid(AsGlyph);
	m_maskedShader = getAccShaderGuid(AsGlyphMasked);
	if (!resourceManager->bind(m_shader) || !m_shader.validate() || !resourceManager->bind(m_maskedShader) || !m_maskedShader.validate())
		return false;

	m_renderSystem = renderSystem;
	// At least one entry, because beginFrame falls back to frame 0 for an index it does not know.
	m_frames.assign(std::max<uint32_t>(frameCount, 1), RefArray<render::VertexBuffer>());
	for (RefArray<render::VertexBuffer>& buffers : m_frames)
	{
		Ref<render::VertexBuffer> buffer = createBuffer(renderSystem);
		if (!buffer)
			return false;
		buffers.push_back(buffer);
	}

	// One index list over a whole buffer: a batch draws from the first index of its first quad.
	m_indexBuffer = renderSystem->createIndexBuffer(render::ItUInt16, BufferQuads * 6 * sizeof(uint16_t), false);
	uint16_t* indices = m_indexBuffer ? static_cast<uint16_t*>(m_indexBuffer->lock()) : nullptr;
	if (!indices)
		return false;
	for (int32_t i = 0; i < BufferQuads; ++i)
	{
		// The highest index is 2400 * 4 − 1 = 9599, which fits 16 bits. Quad 2 has base 8 and the
		// triangles 8, 9, 10 and 8, 10, 11, so both share the diagonal from corner 0 to corner 2.
		const uint16_t base = uint16_t(i * 4);
		const uint16_t quad[6] = { base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3) };
		for (int32_t k = 0; k < 6; ++k)
			*indices++ = quad[k];
	}
	m_indexBuffer->unlock();
	m_frame = 0;
	m_buffer = 0;
	m_firstQuad = 0;
	m_write = nullptr;
	m_glyphCount = 0;
	return true;
}

void AccGlyph::beginFrame(int32_t frameIndex)
{
	// Glyphs still waiting belong to no frame any more.
	if (m_write)
		m_frames[m_frame][m_buffer]->unlock();
	m_write = nullptr;
	m_glyphCount = 0;
	// Only the fill position is reset; buffers added for an earlier, fuller recording of this
	// frame stay and are filled again before another is made.
	m_frame = frameIndex >= 0 && uint32_t(frameIndex) < m_frames.size() ? uint32_t(frameIndex) : 0;
	m_buffer = 0;
	m_firstQuad = 0;
}

uint32_t AccGlyph::getBufferCount() const
{
	uint32_t count = 0;
	for (const RefArray<render::VertexBuffer>& buffers : m_frames)
		count += buffers.size();
	return count;
}

bool AccGlyph::beginBatch()
{
	RefArray<render::VertexBuffer>& buffers = m_frames[m_frame];
	// A whole batch must fit, as its final size is unknown when it is locked. A fill position of
	// 2100 still fits (2100 + 300 = 2400); from 2101 on the rest of the buffer is left unused.
	if (m_firstQuad + BatchSize > BufferQuads)
	{
		m_buffer += 1;
		m_firstQuad = 0;
	}
	if (m_buffer >= buffers.size())
	{
		Ref<render::VertexBuffer> buffer = m_renderSystem ? createBuffer(m_renderSystem) : nullptr;
		// On failure m_buffer may stay one past the end. That does no harm while m_write is null,
		// as the buffer is only looked up for an open batch, and the next add tries again.
		if (!buffer)
			return false;
		buffers.push_back(buffer);
		m_buffer = buffers.size() - 1;
	}
	// A ranged lock: the batches before this one in the buffer are recorded and wait to be drawn.
	m_write = static_cast<Vertex*>(buffers[m_buffer]->lock(uint32_t(m_firstQuad * 4), uint32_t(BatchSize * 4)));
	m_glyphCount = 0;
	m_dropReported = false;
	return m_write != nullptr;
}

void AccGlyph::add(const Matrix33& transform, const SwfCxTransform& color, const Vector4& box, const Vector4& rect)
{
	if (m_frames.empty())
		return;
	// Tested before any vertex is written, so m_write cannot run past the locked range.
	if (m_write && m_glyphCount >= BatchSize)
	{
		// Once per batch: the glyphs after it are dropped the same way.
		if (!m_dropReported)
			log::warning << L"Too many glyphs cached; skipped" << Endl;
		m_dropReported = true;
		return;
	}
	if (!m_write && !beginBatch())
		return;

	const float width = box.z - box.x;
	const float height = box.w - box.y;
	const uint8_t rgba[4] = { toByte(color.redMul), toByte(color.greenMul), toByte(color.blueMul), toByte(color.alphaMul) };
	for (const Vector4& corner : Corners)
	{
		const Vector2 p = transform * Vector2(box.x + corner.x * width, box.y + corner.y * height);
		Vertex& v = *m_write++;
		v.x = p.x;
		v.y = p.y;
		// The rectangle holds an offset and a size, not two corners: x 0.25 with size 0.125 gives
		// u from 0.25 to 0.375.
		v.u = corner.x * rect.z + rect.x;
		v.v = corner.y * rect.w + rect.y;
		for (int32_t k = 0; k < 4; ++k)
			v.color[k] = rgba[k];
	}
	++m_glyphCount;
}

bool AccGlyph::render(render::RenderContext* renderContext, const Vector4& frameSize, const Vector4& viewSize, const Vector4& viewOffset,
	render::ITexture* texture, uint8_t maskReference)
{
	if (!m_write || m_glyphCount == 0)
		return true;
	render::VertexBuffer* buffer = m_frames[m_frame][m_buffer];
	buffer->unlock();
	const int32_t firstQuad = m_firstQuad;
	const int32_t glyphs = m_glyphCount;
	// The batch is closed before anything below can fail, so after an early return the next add
	// opens a new batch behind these quads.
	m_write = nullptr;
	m_glyphCount = 0;
	m_firstQuad += glyphs;

	const acc::ParameterHandles& h = acc::parameterHandles();
	render::ProgramParameters* parameters = acc::beginParameters(renderContext);
	if (!parameters)
		return false;
	parameters->setVectorParameter(h.frameSize, frameSize);
	parameters->setVectorParameter(h.viewSize, viewSize);
	parameters->setVectorParameter(h.viewOffset, viewOffset);
	parameters->setStencilReference(maskReference);
	parameters->setTextureParameter(h.texture, texture);
	if (!acc::endParameters(renderContext, parameters))
		return false;
	render::IndexedRenderBlock* block = renderContext->allocBlock<render::IndexedRenderBlock>();
	if (!block)
		return false;
	// Without a mask the reference is 0 and the plain shader is used.
	block->shader = maskReference != 0 ? m_maskedShader.get().ptr() : m_shader.get().ptr();
	block->programParams = parameters;
	block->indexBuffer = m_indexBuffer;
	block->vertexBuffer = buffer;
	block->primitive = render::PtTriangles;
	// The offset counts indices and the count triangles: 3 glyphs after 10 earlier quads give
	// offset 60, count 6 and first vertex 40.
	block->offset = firstQuad * 6;
	block->count = glyphs * 2;
	block->minIndex = firstQuad * 4;
	block->maxIndex = (firstQuad + glyphs) * 4;
	renderContext->draw(render::RqOverlay, block);
	return true;
}

void AccGlyph::destroy()
{
	if (m_write)
		m_frames[m_frame][m_buffer]->unlock();
	m_write = nullptr;
	m_glyphCount = 0;
	if (m_indexBuffer)
		m_indexBuffer->destroy();
	m_indexBuffer = nullptr;
	for (RefArray<render::VertexBuffer>& buffers : m_frames)
	{
		for (uint32_t i = 0; i < buffers.size(); ++i)
			buffers[i]->destroy();
	}
	// With no frames left, add returns at once until create is called again.
	m_frames.clear();
	m_renderSystem = nullptr;
	m_frame = 0;
	m_buffer = 0;
	m_firstQuad = 0;
}

}
