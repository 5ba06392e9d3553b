#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>
#include "Core/Math/Vector4.h"
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/IDisplayRenderer.h"
#include "Flash/MovieWarnings.h"

namespace korvane::render
{
class IRenderSystem;
class IRenderView;
class ITexture;
class RenderContext;
class RenderTargetSet;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::flash
{

class AccGlyph;
class AccGradientCache;
class AccQuad;
class AccShape;

/*! The display renderer that draws movies with the GPU. Each built frame is recorded as render
 * blocks into the overlay queue of one render context per frame in flight, in call order: a
 * clear, shapes from cached vertex buffers, glyphs from a 1024 × 1024 atlas of 64 cells in
 * batches, and clip masks in the stencil buffer (the mask reference counts the masks in force).
 * The render thread draws a frame's context with render while the main thread records the next.
 *
 * Caches live as long as the renderer: shapes (dropped once the cache holds more than 63 and a
 * shape was not drawn for 40 frames), atlas cells and the gradient and bitmap textures. Each
 * entry holds the character it was made from, so that no later character can take its address
 * while the entry lives.
 *
 * A glyph new to the atlas takes the cell used longest ago among those the waiting glyph batch
 * does not sample (when it samples all 64, it is drawn first), so that a text of more distinct
 * glyphs than cells keeps its frequent ones. Each recording carries, before the first batch that
 * samples a cell, a small block that writes the cell's glyph into the atlas; the render thread
 * runs it only when the cell does not already hold that very write. So a frame draws every glyph
 * from a cell that holds it, whatever became of the recordings before it (dropped, never drawn,
 * or drawn into an atlas whose content was lost since), and a cell written once costs a later
 * frame a few bytes of its arena only.
 *
 * A frame whose blocks do not fit in a context's arena is recorded in part: recording stops at
 * the first block that does not fit, with one warning per movie, and the next build starts afresh.
 */
class AccDisplayRenderer : public IDisplayRenderer
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr uint32_t FrameArenaSize = 262144;
	static constexpr int32_t AtlasSize = 1024;
	static constexpr int32_t AtlasSlotCount = 64;
	//! The shape cache keeps this many shapes whatever their age.
	static constexpr uint32_t ShapeCacheKeep = 63;
	//! A shape not drawn for this many frames may go.
	static constexpr int32_t ShapeIdleFrames = 40;

	//! What the caches did since create, for tests and tuning.
	struct Statistics
	{
		uint32_t shapesBuilt = 0;
		uint32_t shapeCacheHits = 0;
		uint32_t shapesEvicted = 0;
		//! Glyphs given an atlas cell (the render thread writes them there, getCellsWritten).
		uint32_t glyphsRendered = 0;
		uint32_t glyphSlotHits = 0;
		//! Frames recorded in part because the arena was full.
		uint32_t framesCut = 0;
	};

	AccDisplayRenderer();

	~AccDisplayRenderer() override;

	//! False, without a message, when a shader, buffer or the atlas cannot be made; the caller reports it.
	bool create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem, float width, float height,
		uint32_t frameCount, bool clearBackground);

	//! Chooses and empties the context of the frame index for recording; keepAspect keeps the movie's proportions.
	void build(int32_t frameIndex, bool keepAspect);

	//! Renders the recorded blocks of the frame index into the view (render thread).
	void render(render::IRenderView* renderView, int32_t frameIndex);

	//! Releases every GPU resource and empties the caches.
	void destroy();

	void begin(const FlashMovie* movie, const SwfColor& backgroundColor) override;
	void beginMask(bool increment) override;
	void endMask() override;
	void renderShape(const FlashMovie* movie, const Matrix33& transform, const FlashShape* shape, const SwfCxTransform& cxform) override;
	void renderMorphShape(const FlashMovie* movie, const Matrix33& transform, const FlashMorphShape* shape, const SwfCxTransform& cxform) override;
	void renderGlyph(const FlashMovie* movie, const Matrix33& transform, const FlashShape* glyphShape, const SwfColor& color,
		const SwfCxTransform& cxform) override;
	void end() override;

	render::RenderContext* getRenderContext(int32_t frameIndex) const;

	render::RenderTargetSet* getGlyphAtlas() const { return m_glyphAtlas; }

	AccGradientCache* getGradientCache() const { return m_gradientCache; }

	AccGlyph* getGlyphBatcher() const { return m_glyph; }

	const Vector4& getFrameSize() const { return m_frameSize; }

	const Vector4& getViewSize() const { return m_viewSize; }

	const Vector4& getViewOffset() const { return m_viewOffset; }

	uint8_t getMaskReference() const { return m_maskReference; }

	uint32_t getShapeCacheSize() const { return uint32_t(m_shapeCache.size()); }

	//! The cached form of a shape, or null.
	const AccShape* findCachedShape(const FlashShape* shape) const;

	//! The atlas cell of a glyph shape, or −1.
	int32_t findGlyphSlot(const FlashShape* glyphShape) const;

	const Statistics& getStatistics() const { return m_statistics; }

	//! Glyphs the render thread has written into atlas cells since create.
	uint32_t getCellsWritten() const { return m_atlasContent.writes.load(); }

	//! What the atlas cells hold on the device, as the render thread knows it.
	struct AtlasContent
	{
		render::RenderTargetSet* atlas = nullptr;
		const AccQuad* quad = nullptr;
		// The write each cell holds; 0 for none.
		uint64_t cells[AtlasSlotCount] = {};
		std::atomic<uint32_t> writes{ 0 };
	};

private:
	struct CachedShape
	{
		int32_t idleFrames = 0;
		Ref<const FlashShape> character;
		Ref<AccShape> shape;
	};

	struct GlyphSlot
	{
		int32_t slot = 0;
		Ref<const FlashShape> glyph;
	};

	// The glyph a cell is given, as the recordings know it.
	struct Cell
	{
		// The cell's write, a number never handed out again; 0 while it has none.
		uint64_t write = 0;
		uint64_t lastUse = 0;
		AccShape* shape = nullptr;
		Vector4 box;
	};

	Ref<resource::IResourceManager> m_resourceManager;
	Ref<render::IRenderSystem> m_renderSystem;
	RefArray<render::RenderContext> m_renderContexts;
	Ref<render::RenderContext> m_currentContext;
	Ref<render::RenderTargetSet> m_glyphAtlas;
	Ref<render::ITexture> m_atlasTexture;
	Ref<AccGradientCache> m_gradientCache;
	Ref<AccGlyph> m_glyph;
	Ref<AccQuad> m_quad;
	std::map<uint64_t, CachedShape> m_shapeCache;
	std::map<uint64_t, GlyphSlot> m_glyphSlots;
	Cell m_cells[AtlasSlotCount];
	uint64_t m_lastWrite = 0;
	uint64_t m_lastUse = 0;
	// Atlas cells the glyphs waiting in the batcher sample, one bit per cell.
	uint64_t m_pendingCells = 0;
	// Cells whose write the frame being recorded carries.
	uint64_t m_recordedCells = 0;
	// Touched only by the thread that renders.
	AtlasContent m_atlasContent;
	Vector4 m_frameSize;
	Vector4 m_viewSize;
	Vector4 m_viewOffset;
	float m_aspect = 1.0f;
	bool m_clearBackground = false;
	bool m_maskWrite = false;
	bool m_maskIncrement = false;
	uint8_t m_maskReference = 0;
	// Set when the arena ran out: nothing more is recorded until the next build.
	bool m_frameFull = false;
	Statistics m_statistics;
	// The warnings of each movie drawn, by its serial number, and those of the movie being drawn.
	std::map<uint64_t, std::unique_ptr<MovieWarnings>> m_movieWarnings;
	MovieWarnings* m_warnings = nullptr;

	// The cached shape of a character, made on first use; null when it cannot be made.
	AccShape* getShape(const FlashMovie* movie, const FlashShape* shape);

	// Whether the bounds through the matrix overlap the frame.
	bool isVisible(const SwfRect& bounds, const Matrix33& transform) const;

	// Draws the pending glyphs with the current mask reference.
	void flushGlyphs();

	bool isRecording() const { return m_currentContext && !m_frameFull; }

	// Stops recording the frame, with a warning the first time in the movie.
	void stopFrame();

	// The cell a glyph new to the atlas takes: the one used longest ago that the waiting batch does not sample.
	int32_t takeCell();

	// Appends the block that writes the cell's glyph unless the cell holds it; false when the frame ran out of room.
	bool recordCellWrite(int32_t slot);
};

}
