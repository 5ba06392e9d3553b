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
 * shape was not drawn for 40 frames), atlas cells (handed out in turn; a cell that the waiting
 * glyph batch samples gets a new glyph only after that batch is drawn) and the gradient and
 * bitmap textures. Each entry holds the character it was made from, so that no later
 * character can take its address while the entry lives. A glyph goes into its cell through the
 * frame's recording: when a frame is built again before its recording was rendered (the frame was
 * dropped), the cells that recording filled were never written, so their glyphs are forgotten and
 * go into a cell again when next drawn.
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
		//! Glyphs rendered into an atlas cell.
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
	int32_t m_slotCounter = 0;
	// Atlas cells the glyphs waiting in the batcher sample, one bit per cell.
	uint64_t m_pendingCells = 0;
	// For each frame, the cells its recording fills that the render thread has not drawn yet.
	std::vector<std::atomic<uint64_t>> m_cellsUnrendered;
	// The frame being recorded.
	uint32_t m_frame = 0;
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
	// The warnings of each movie drawn, by its address, and those of the movie being drawn.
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

	// Renders a glyph shape into an atlas cell; false when the frame ran out of room on the way.
	bool renderIntoAtlas(AccShape* shape, const Vector4& box, int32_t slot);
};

}
