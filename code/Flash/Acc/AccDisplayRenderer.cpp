#include "Flash/Acc/AccDisplayRenderer.h"

#include <algorithm>
#include <string>
#include "Core/Log/Log.h"
#include "Flash/Acc/AccGlyph.h"
#include "Flash/Acc/AccGradientCache.h"
#include "Flash/Acc/AccQuad.h"
#include "Flash/Acc/AccShape.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashShape.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/IRenderSystem.h"
#include "Render/IRenderView.h"
#include "Render/RenderTargetSet.h"
#include "Resource/IResourceManager.h"

namespace korvane::flash
{
namespace
{

uint64_t keyOf(const void* character)
{
	return uint64_t(reinterpret_cast<uintptr_t>(character));
}

// Movies whose warnings a renderer tells apart; past that, it forgets them all and starts afresh.
constexpr size_t WarnedMovies = 64;

// Atlas units: a cell is an eighth of the atlas; one texel is 1/1024.
constexpr float CellSize = 0.125f;
constexpr float Texel = 1.0f / float(AccDisplayRenderer::AtlasSize);

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AccDisplayRenderer", AccDisplayRenderer, IDisplayRenderer)

AccDisplayRenderer::AccDisplayRenderer()
:	m_viewOffset(0.0f, 0.0f, 1.0f, 1.0f)
{
}

AccDisplayRenderer::~AccDisplayRenderer()
{
	destroy();
}

bool AccDisplayRenderer::create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem, float width,
	float height, uint32_t frameCount, bool clearBackground)
{
	m_resourceManager = resourceManager;
	m_renderSystem = renderSystem;
	if (!resourceManager || !renderSystem)
		return false;

	m_gradientCache = new AccGradientCache(renderSystem);
	m_clearBackground = clearBackground;
	m_viewSize = Vector4(width, height, 1.0f / width, 1.0f / height);

	m_glyph = new AccGlyph();
	if (!m_glyph->create(resourceManager, renderSystem, frameCount))
		return false;
	m_quad = new AccQuad();
	if (!m_quad->create(resourceManager, renderSystem))
		return false;

	render::RenderTargetSetCreateDesc desc;
	desc.count = 1;
	desc.width = AtlasSize;
	desc.height = AtlasSize;
	desc.multiSample = 0;
	desc.depthStencil = false;
	desc.targets[0] = render::TfR8;
	m_glyphAtlas = renderSystem->createRenderTargetSet(desc);
	if (!m_glyphAtlas)
		return false;
	m_atlasTexture = m_glyphAtlas->getColorTexture(0);

	m_renderContexts.resize(0);
	for (uint32_t i = 0; i < frameCount; ++i)
		m_renderContexts.push_back(new render::RenderContext(FrameArenaSize));
	m_cellsUnrendered = std::vector<std::atomic<uint64_t>>(frameCount);
	return true;
}

void AccDisplayRenderer::build(int32_t frameIndex, bool keepAspect)
{
	m_currentContext = getRenderContext(frameIndex);
	if (m_currentContext)
	{
		m_currentContext->flush();
		m_frame = uint32_t(frameIndex);
		// The frame's last recording was not rendered: the cells it filled hold something else.
		if (const uint64_t lost = m_cellsUnrendered[m_frame].exchange(0))
		{
			for (auto it = m_glyphSlots.begin(); it != m_glyphSlots.end();)
				it = (lost & (uint64_t(1) << it->second.slot)) ? m_glyphSlots.erase(it) : std::next(it);
		}
	}
	if (m_glyph)
		m_glyph->beginFrame(frameIndex);
	m_pendingCells = 0;
	m_frameFull = false;
	m_aspect = keepAspect && m_viewSize.y != 0.0f ? m_viewSize.x / m_viewSize.y : 0.0f;
	m_viewOffset = Vector4(0.0f, 0.0f, 1.0f, 1.0f);
}

void AccDisplayRenderer::render(render::IRenderView* renderView, int32_t frameIndex)
{
	if (render::RenderContext* context = getRenderContext(frameIndex))
	{
		context->render(renderView, render::RqOverlay);
		m_cellsUnrendered[uint32_t(frameIndex)].store(0);
	}
}

render::RenderContext* AccDisplayRenderer::getRenderContext(int32_t frameIndex) const
{
	return frameIndex >= 0 && uint32_t(frameIndex) < m_renderContexts.size() ? m_renderContexts[uint32_t(frameIndex)] : nullptr;
}

void AccDisplayRenderer::destroy()
{
	m_renderSystem = nullptr;
	if (m_glyph)
		m_glyph->destroy();
	m_glyph = nullptr;
	if (m_quad)
		m_quad->destroy();
	m_quad = nullptr;
	if (m_gradientCache)
		m_gradientCache->destroy();
	m_gradientCache = nullptr;
	if (m_glyphAtlas)
		m_glyphAtlas->destroy();
	m_glyphAtlas = nullptr;
	m_atlasTexture = nullptr;
	for (auto& [key, cached] : m_shapeCache)
		cached.shape->destroy();
	m_shapeCache.clear();
	m_renderContexts.resize(0);
	m_cellsUnrendered.clear();
	m_currentContext = nullptr;
	m_warnings = nullptr;
	m_movieWarnings.clear();
}

void AccDisplayRenderer::begin(const FlashMovie* movie, const SwfColor& backgroundColor)
{
	auto warnings = m_movieWarnings.find(keyOf(movie));
	if (warnings == m_movieWarnings.end())
	{
		if (m_movieWarnings.size() >= WarnedMovies)
			m_movieWarnings.clear();
		warnings = m_movieWarnings.emplace(keyOf(movie), std::make_unique<MovieWarnings>()).first;
	}
	m_warnings = warnings->second.get();

	const SwfRect& bounds = movie->getFrameBounds();
	m_frameSize = Vector4(bounds.xmin, bounds.ymin, bounds.xmax, bounds.ymax);
	// A frame without height (damaged bounds) keeps the last view offset rather than dividing by zero.
	if (m_aspect > 1e-6f && bounds.ymax - bounds.ymin > 0.0f)
	{
		const float x = ((bounds.xmax - bounds.xmin) / (bounds.ymax - bounds.ymin)) / m_aspect;
		m_viewOffset = Vector4((1.0f - x) * 0.5f, 0.0f, x, 1.0f);
	}

	if (isRecording())
	{
		render::TargetClearRenderBlock* clear = m_currentContext->allocBlock<render::TargetClearRenderBlock>();
		if (clear)
		{
			clear->clearMask = m_clearBackground ? render::ClearColor | render::ClearStencil : render::ClearStencil;
			clear->color = render::Color4f{ backgroundColor.red / 255.0f, backgroundColor.green / 255.0f, backgroundColor.blue / 255.0f, 0.0f };
			clear->depth = 1.0f;
			clear->stencil = 0;
			m_currentContext->draw(render::RqOverlay, clear);
		}
		else
			stopFrame();
	}

	// Nothing drawn into the atlas yet (a new atlas, or one whose content was lost): every glyph goes in again.
	if (m_glyphAtlas && !m_glyphAtlas->isContentValid())
	{
		m_glyphSlots.clear();
		m_slotCounter = 0;
	}

	m_maskWrite = false;
	m_maskIncrement = false;
	m_maskReference = 0;
}

void AccDisplayRenderer::beginMask(bool increment)
{
	flushGlyphs();
	m_maskIncrement = increment;
	m_maskWrite = true;
}

void AccDisplayRenderer::endMask()
{
	flushGlyphs();
	m_maskWrite = false;
	m_maskReference = uint8_t(m_maskIncrement ? m_maskReference + 1 : m_maskReference - 1);
}

void AccDisplayRenderer::renderShape(const FlashMovie* movie, const Matrix33& transform, const FlashShape* shape, const SwfCxTransform& cxform)
{
	if (!isRecording() || !shape)
		return;
	AccShape* cached = getShape(movie, shape);
	if (!cached || !isVisible(cached->getBounds(), transform))
		return;
	flushGlyphs();
	if (isRecording() && !cached->render(m_currentContext, transform, m_frameSize, m_viewSize, m_viewOffset, cxform, m_maskWrite,
			m_maskIncrement, m_maskReference))
		stopFrame();
}

void AccDisplayRenderer::renderMorphShape(const FlashMovie* /*movie*/, const Matrix33& /*transform*/, const FlashMorphShape* /*shape*/,
	const SwfCxTransform& /*cxform*/)
{
	// Morph shapes are not drawn.
}

void AccDisplayRenderer::renderGlyph(const FlashMovie* movie, const Matrix33& transform, const FlashShape* glyphShape, const SwfColor& color,
	const SwfCxTransform& cxform)
{
	if (!isRecording() || !glyphShape)
		return;
	AccShape* cached = getShape(movie, glyphShape);
	if (!cached)
		return;
	const SwfRect& bounds = cached->getBounds();
	if (!isVisible(bounds, transform))
		return;

	const float side = std::max(bounds.xmax - bounds.xmin, bounds.ymax - bounds.ymin);
	const float margin = side * 0.046875f;
	const Vector4 box(bounds.xmin - margin, bounds.ymin - margin, bounds.xmin + side + margin, bounds.ymin + side + margin);

	int32_t slot = 0;
	auto it = m_glyphSlots.find(keyOf(glyphShape));
	if (it != m_glyphSlots.end())
	{
		slot = it->second.slot;
		m_statistics.glyphSlotHits += 1;
	}
	else
	{
		slot = m_slotCounter % AtlasSlotCount;
		m_slotCounter = (m_slotCounter + 1) % AtlasSlotCount;
		// The waiting batch samples the cell as it is now: it is drawn before the cell takes another glyph.
		if (m_pendingCells & (uint64_t(1) << slot))
			flushGlyphs();
		for (auto held = m_glyphSlots.begin(); held != m_glyphSlots.end(); ++held)
		{
			if (held->second.slot == slot)
			{
				m_glyphSlots.erase(held);
				break;
			}
		}
		if (!renderIntoAtlas(cached, box, slot))
		{
			stopFrame();
			return;
		}
		m_glyphSlots[keyOf(glyphShape)] = GlyphSlot{ slot, Ref<const FlashShape>(glyphShape) };
		m_cellsUnrendered[m_frame].fetch_or(uint64_t(1) << slot);
		m_statistics.glyphsRendered += 1;
	}

	SwfCxTransform quadColor;
	quadColor.redMul = color.red * cxform.redMul * 0.003921569f + cxform.redAdd;
	quadColor.greenMul = color.green * cxform.greenMul * 0.003921569f + cxform.greenAdd;
	quadColor.blueMul = color.blue * cxform.blueMul * 0.003921569f + cxform.blueAdd;
	quadColor.alphaMul = color.alpha * cxform.alphaMul * 0.003921569f + cxform.alphaAdd;
	quadColor.redAdd = quadColor.greenAdd = quadColor.blueAdd = quadColor.alphaAdd = 0.0f;
	const Vector4 rect(float(slot % 8) * CellSize + 2.0f * Texel, float(slot / 8) * CellSize + 2.0f * Texel, CellSize - 4.0f * Texel,
		CellSize - 4.0f * Texel);
	// A full batch is drawn before the glyph joins the next one: a text of more glyphs than a batch holds loses none.
	if (m_glyph->getGlyphCount() >= AccGlyph::BatchSize)
	{
		flushGlyphs();
		if (!isRecording())
			return;
	}
	m_glyph->add(transform, quadColor, box, rect);
	m_pendingCells |= uint64_t(1) << slot;
}

void AccDisplayRenderer::end()
{
	flushGlyphs();

	// The cache keeps up to ShapeCacheKeep shapes whatever their age; past that, the long unused go.
	const bool evict = m_shapeCache.size() > ShapeCacheKeep;
	for (auto it = m_shapeCache.begin(); it != m_shapeCache.end();)
	{
		const int32_t idle = it->second.idleFrames++;
		if (evict && idle >= ShapeIdleFrames)
		{
			it->second.shape->destroy();
			it = m_shapeCache.erase(it);
			m_statistics.shapesEvicted += 1;
		}
		else
			++it;
	}
}

const AccShape* AccDisplayRenderer::findCachedShape(const FlashShape* shape) const
{
	auto it = m_shapeCache.find(keyOf(shape));
	return it != m_shapeCache.end() ? it->second.shape.ptr() : nullptr;
}

int32_t AccDisplayRenderer::findGlyphSlot(const FlashShape* glyphShape) const
{
	auto it = m_glyphSlots.find(keyOf(glyphShape));
	return it != m_glyphSlots.end() ? it->second.slot : -1;
}

AccShape* AccDisplayRenderer::getShape(const FlashMovie* movie, const FlashShape* shape)
{
	auto it = m_shapeCache.find(keyOf(shape));
	if (it != m_shapeCache.end())
	{
		it->second.idleFrames = 0;
		m_statistics.shapeCacheHits += 1;
		return it->second.shape;
	}
	Ref<AccShape> created = new AccShape();
	if (!created->create(m_resourceManager, m_renderSystem, m_gradientCache, movie, shape))
	{
		created->destroy();
		return nullptr;
	}
	m_shapeCache[keyOf(shape)] = CachedShape{ 0, Ref<const FlashShape>(shape), created };
	m_statistics.shapesBuilt += 1;
	return created;
}

bool AccDisplayRenderer::isVisible(const SwfRect& bounds, const Matrix33& transform) const
{
	if (!(bounds.xmin < bounds.xmax) || !(bounds.ymin < bounds.ymax))
		return false;
	const Vector2 a = transform * Vector2(bounds.xmin, bounds.ymin);
	const Vector2 b = transform * Vector2(bounds.xmax, bounds.ymax);
	return !(std::min(a.x, b.x) > m_frameSize.z || std::min(a.y, b.y) > m_frameSize.w || m_frameSize.x > std::max(a.x, b.x) ||
		m_frameSize.y > std::max(a.y, b.y));
}

void AccDisplayRenderer::flushGlyphs()
{
	m_pendingCells = 0;
	if (!m_glyph || !m_currentContext)
		return;
	// A full frame still takes the pending glyphs out of the batcher: they must not reach the next frame.
	if (!m_glyph->render(m_currentContext, m_frameSize, m_viewSize, m_viewOffset, m_atlasTexture, m_maskReference) && !m_frameFull)
		stopFrame();
}

void AccDisplayRenderer::stopFrame()
{
	if (m_frameFull)
		return;
	m_frameFull = true;
	m_statistics.framesCut += 1;
	const std::wstring line = L"Movie frame drawn in part; its render blocks do not fit in " + std::to_wstring(FrameArenaSize) + L" bytes";
	if (m_warnings)
		m_warnings->write(line);
	else
		log::warning << line << Endl;
}

bool AccDisplayRenderer::renderIntoAtlas(AccShape* shape, const Vector4& box, int32_t slot)
{
	// Both target blocks are taken first, so that a frame cut short inside never leaves the atlas bound.
	render::TargetBeginRenderBlock* begin = m_currentContext->allocBlock<render::TargetBeginRenderBlock>();
	render::TargetEndRenderBlock* end = m_currentContext->allocBlock<render::TargetEndRenderBlock>();
	if (!begin || !end)
		return false;
	begin->renderTargetSet = m_glyphAtlas;
	begin->renderTarget = 0;
	begin->keepDepthStencil = false;
	m_currentContext->draw(render::RqOverlay, begin);

	const Vector4 cell(float(slot % 8) * CellSize - Texel, float(slot / 8) * CellSize - Texel, CellSize + 2.0f * Texel, CellSize + 2.0f * Texel);
	const Vector4 noView(0.0f, 0.0f, 0.0f, 0.0f);
	const bool drawn = m_quad->render(m_currentContext, box, Matrix33::identity(), box, noView, cell) &&
		shape->render(m_currentContext, Matrix33::identity(), box, noView, cell, SwfCxTransform(), false, false, 0);
	m_currentContext->draw(render::RqOverlay, end);
	return drawn;
}

}
