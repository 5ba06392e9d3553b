/*
 * Records movie frames into one render context per frame index and plays them back on a render
 * view. A frame runs build, begin, the shape, glyph and mask calls, end, and then render with the
 * same index. Shapes are drawn from a cache of built geometry. Glyphs are batched as quads that
 * sample an atlas of 8 by 8 cells, and the writes of those cells are recorded in the same context
 * ahead of the batch. When the context runs out of memory, the rest of the frame is left out.
 */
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

// An address identifies a character only while it lives, so the cache entries made under such a
// key hold a reference to the character as well.
uint64_t keyOf(const void* character)
{
	return uint64_t(reinterpret_cast<uintptr_t>(character));
}

// Movies whose warnings a renderer tells apart; past that, it forgets them all and starts afresh.
constexpr size_t WarnedMovies = 64;

// Atlas units: a cell is an eighth of the atlas; one texel is 1/1024.
constexpr float CellSize = 0.125f;
constexpr float Texel = 1.0f / float(AccDisplayRenderer::AtlasSize);

// Where a glyph is rendered into cell n: the cell grown by one texel on each side.
Vector4 cellRectangle(int32_t n)
{
	// Cell 10 is column 2, row 1, so it starts one texel before (0.25, 0.125). A cell is 128
	// texels wide and this rectangle 130.
	return Vector4(float(n % 8) * CellSize - Texel, float(n / 8) * CellSize - Texel, CellSize + 2.0f * Texel, CellSize + 2.0f * Texel);
}

/*! Writes one glyph into its atlas cell on the render thread, unless the cell holds that write
 * already: a recording carries the write of every cell it samples, and only the first one drawn
 * since the cell last changed does the work.
 */
class CellWriteBlock : public render::RenderBlock
{
public:
	AccDisplayRenderer::AtlasContent* content = nullptr;
	// Borrowed from the shape cache, so the shape has to outlast the recordings that name it.
	const AccShape* glyph = nullptr;
	// Taken from a rising counter; 0 in the atlas content marks a cell that holds no glyph.
	uint64_t write = 0;
	int32_t slot = 0;
	Vector4 box;

	void render(render::IRenderView* renderView) const override
	{
		if (content->cells[slot] == write || !content->atlas || !renderView->begin(content->atlas, 0, false))
			return;
		const Vector4 cell = cellRectangle(slot);
		if (content->quad)
			content->quad->clearCell(renderView, box, cell);
		glyph->drawIntoCell(renderView, box, cell);
		renderView->end();
		// Stored only after the drawing: when begin fails, the old number stays and a later block
		// with this write tries again.
		content->cells[slot] = write;
		// The count is atomic because this runs on the render thread.
		content->writes.fetch_add(1);
	}
};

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

// On false the parts made so far stay in place until destroy.
bool AccDisplayRenderer::create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem, float width,
	float height, uint32_t frameCount, bool clearBackground)
{
	m_resourceManager = resourceManager;
	m_renderSystem = renderSystem;
	if (!resourceManager || !renderSystem)
		return false;

	m_gradientCache = new AccGradientCache(renderSystem);
	m_clearBackground = clearBackground;
	// The inverses travel along as z and w, so neither side may be 0.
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
	m_atlasContent.atlas = m_glyphAtlas;
	m_atlasContent.quad = m_quad;

	m_renderContexts.resize(0);
	// With a context per index, recording one frame leaves the recordings of the others alone.
	for (uint32_t i = 0; i < frameCount; ++i)
		m_renderContexts.push_back(new render::RenderContext(FrameArenaSize));
	return true;
}

void AccDisplayRenderer::build(int32_t frameIndex, bool keepAspect)
{
	m_currentContext = getRenderContext(frameIndex);
	if (m_currentContext)
		m_currentContext->flush();
	if (m_glyph)
		m_glyph->beginFrame(frameIndex);
	m_pendingCells = 0;
	// The new recording holds no cell writes yet, so the cells it samples need theirs again, even
	// if the atlas is up to date; the block then finds its number and does nothing.
	m_recordedCells = 0;
	m_frameFull = false;
	// 0 means that the movie is stretched over the view: begin then leaves the offset set below as
	// it is.
	m_aspect = keepAspect && m_viewSize.y != 0.0f ? m_viewSize.x / m_viewSize.y : 0.0f;
	m_viewOffset = Vector4(0.0f, 0.0f, 1.0f, 1.0f);
}

void AccDisplayRenderer::render(render::IRenderView* renderView, int32_t frameIndex)
{
	if (render::RenderContext* context = getRenderContext(frameIndex))
	{
		// An atlas whose content was lost (or that was never drawn into) holds no glyph.
		if (m_glyphAtlas && !m_glyphAtlas->isContentValid())
			std::fill(std::begin(m_atlasContent.cells), std::end(m_atlasContent.cells), uint64_t(0));
		// With the numbers zeroed above, the cell writes in this recording no longer match and
		// draw their glyphs again.
		context->render(renderView, render::RqOverlay);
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
	m_atlasContent.atlas = nullptr;
	m_atlasContent.quad = nullptr;
	m_currentContext = nullptr;
	// Points into m_movieWarnings, so it is reset before the entries go.
	m_warnings = nullptr;
	m_movieWarnings.clear();
}

void AccDisplayRenderer::begin(const FlashMovie* movie, const SwfColor& backgroundColor)
{
	auto warnings = m_movieWarnings.find(movie->getSerial());
	if (warnings == m_movieWarnings.end())
	{
		if (m_movieWarnings.size() >= WarnedMovies)
			m_movieWarnings.clear();
		warnings = m_movieWarnings.emplace(movie->getSerial(), std::make_unique<MovieWarnings>()).first;
	}
	// Set anew at each begin, because the clear above frees the object an older pointer referred
	// to. Growth of the map does not move it.
	m_warnings = warnings->second.get();

	const SwfRect& bounds = movie->getFrameBounds();
	m_frameSize = Vector4(bounds.xmin, bounds.ymin, bounds.xmax, bounds.ymax);
	// A frame without height (damaged bounds) keeps the last view offset rather than dividing by zero.
	if (m_aspect > 1e-6f && bounds.ymax - bounds.ymin > 0.0f)
	{
		// The movie's aspect over the view's: a 4:3 movie in a 16:9 view gives 0.75, centred by an
		// offset of 0.125. A movie wider than the view gives more than 1 and a negative offset.
		const float x = ((bounds.xmax - bounds.xmin) / (bounds.ymax - bounds.ymin)) / m_aspect;
		m_viewOffset = Vector4((1.0f - x) * 0.5f, 0.0f, x, 1.0f);
	}

	if (isRecording())
	{
		render::TargetClearRenderBlock* clear = m_currentContext->allocBlock<render::TargetClearRenderBlock>();
		if (clear)
		{
			// The stencil is cleared even when the colour is kept, since the mask reference starts
			// again at 0 for this movie.
			clear->clearMask = m_clearBackground ? render::ClearColor | render::ClearStencil : render::ClearStencil;
			clear->color = render::Color4f{ backgroundColor.red / 255.0f, backgroundColor.green / 255.0f, backgroundColor.blue / 255.0f, 0.0f };
			clear->depth = 1.0f;
			clear->stencil = 0;
			m_currentContext->draw(render::RqOverlay, clear);
		}
		else
			stopFrame();
	}

	m_maskWrite = false;
	m_maskIncrement = false;
	m_maskReference = 0;
}

void AccDisplayRenderer::beginMask(bool increment)
{
	// The batch gets the mask reference when it is drawn, not when a glyph is added, so waiting
	// glyphs must go out before the mask state changes.
	flushGlyphs();
	m_maskIncrement = increment;
	m_maskWrite = true;
}

void AccDisplayRenderer::endMask()
{
	flushGlyphs();
	m_maskWrite = false;
	// Changed only now, so the mask's own shapes were drawn with the old reference. An
	// incrementing mask takes 0 to 1, and a later decrementing one takes it back to 0.
	m_maskReference = uint8_t(m_maskIncrement ? m_maskReference + 1 : m_maskReference - 1);
}

void AccDisplayRenderer::renderShape(const FlashMovie* movie, const Matrix33& transform, const FlashShape* shape, const SwfCxTransform& cxform)
{
	if (!isRecording() || !shape)
		return;
	AccShape* cached = getShape(movie, shape);
	if (!cached || !isVisible(cached->getBounds(), transform))
		return;
	// Waiting glyphs come before this shape in drawing order. Drawing them can use up the context,
	// hence the second test of isRecording.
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

	// The box is square like the cell, with the longer side deciding. A side of 64 gets a margin
	// of 3 all round, so the box measures 70.
	const float side = std::max(bounds.xmax - bounds.xmin, bounds.ymax - bounds.ymin);
	const float margin = side * 0.046875f;
	const Vector4 box(bounds.xmin - margin, bounds.ymin - margin, bounds.xmin + side + margin, bounds.ymin + side + margin);

	const uint64_t key = keyOf(glyphShape);
	int32_t slot = 0;
	auto it = m_glyphSlots.find(key);
	if (it != m_glyphSlots.end())
	{
		slot = it->second.slot;
		m_statistics.glyphSlotHits += 1;
	}
	else
	{
		slot = takeCell();
		// takeCell may flush the batch, and that can end the frame.
		if (!isRecording())
			return;
		// The cell's former glyph loses its entry, or two glyphs would be found under one cell.
		for (auto held = m_glyphSlots.begin(); held != m_glyphSlots.end(); ++held)
		{
			if (held->second.slot == slot)
			{
				m_glyphSlots.erase(held);
				break;
			}
		}
		// The fresh write number differs from the one the atlas holds, which makes the next
		// playback redraw the cell.
		m_cells[slot] = Cell{ ++m_lastWrite, 0, cached, box };
		// A write recorded earlier in this frame was for the former glyph and does not count for
		// the new one.
		m_recordedCells &= ~(uint64_t(1) << slot);
		m_glyphSlots[key] = GlyphSlot{ slot, Ref<const FlashShape>(glyphShape) };
		m_statistics.glyphsRendered += 1;
	}
	// The cached shape may have been made anew since the cell was given (the cache let the old one go).
	m_cells[slot].shape = cached;
	if (!(m_recordedCells & (uint64_t(1) << slot)))
	{
		if (!recordCellWrite(slot))
		{
			stopFrame();
			return;
		}
		m_recordedCells |= uint64_t(1) << slot;
	}
	m_cells[slot].lastUse = ++m_lastUse;

	SwfCxTransform quadColor;
	// Folds the glyph's colour and the colour transform into one multiplier; 0.003921569 is 1/255,
	// so red 255 with redMul 1 and redAdd 0 gives about 1.0. The additive parts are already
	// included and are therefore zeroed.
	quadColor.redMul = color.red * cxform.redMul * 0.003921569f + cxform.redAdd;
	quadColor.greenMul = color.green * cxform.greenMul * 0.003921569f + cxform.greenAdd;
	quadColor.blueMul = color.blue * cxform.blueMul * 0.003921569f + cxform.blueAdd;
	quadColor.alphaMul = color.alpha * cxform.alphaMul * 0.003921569f + cxform.alphaAdd;
	quadColor.redAdd = quadColor.greenAdd = quadColor.blueAdd = quadColor.alphaAdd = 0.0f;
	// Stays two texels inside the cell, because the writes of neighbouring cells reach one texel
	// into it.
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
	// Set after any flush, which empties the set. The bit keeps takeCell from handing out a cell
	// that the waiting batch still samples.
	m_pendingCells |= uint64_t(1) << slot;
}

void AccDisplayRenderer::end()
{
	flushGlyphs();

	// The cache keeps up to ShapeCacheKeep shapes whatever their age; past that, the long unused go.
	const bool evict = m_shapeCache.size() > ShapeCacheKeep;
	for (auto it = m_shapeCache.begin(); it != m_shapeCache.end();)
	{
		// getShape puts the count back to 0, so a shape used since the last end shows 0 here and
		// is counted as idle from then on.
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
	// A failed build is not cached, so the next use of the shape tries again.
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
	// The negated comparisons also reject NaN bounds, along with empty ones.
	if (!(bounds.xmin < bounds.xmax) || !(bounds.ymin < bounds.ymax))
		return false;
	// The transform may mirror, so the test below sorts the two corners by min and max. Bounds
	// that just touch the frame's edge count as visible.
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
	// One overflow is counted and reported per frame; build lifts the flag again.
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

int32_t AccDisplayRenderer::takeCell()
{
	// The waiting batch samples every cell: it is drawn first, so that no cell changes under it.
	if (m_pendingCells == ~uint64_t(0))
		flushGlyphs();
	int32_t taken = -1;
	for (int32_t n = 0; n < AtlasSlotCount; ++n)
	{
		// Picks the least recently used cell outside the waiting batch; on a tie the lowest number
		// wins.
		if (!(m_pendingCells & (uint64_t(1) << n)) && (taken < 0 || m_cells[n].lastUse < m_cells[taken].lastUse))
			taken = n;
	}
	return taken;
}

bool AccDisplayRenderer::recordCellWrite(int32_t slot)
{
	CellWriteBlock* block = m_currentContext->allocBlock<CellWriteBlock>();
	if (!block)
		return false;
	const Cell& cell = m_cells[slot];
	block->content = &m_atlasContent;
	block->glyph = cell.shape;
	// The block copies the number and the box, so a write already recorded stays as it was when
	// the cell goes to another glyph later in the frame.
	block->write = cell.write;
	block->slot = slot;
	block->box = cell.box;
	m_currentContext->draw(render::RqOverlay, block);
	return true;
}

}
