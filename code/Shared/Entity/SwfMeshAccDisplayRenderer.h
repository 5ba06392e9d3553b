#pragma once

#include "Core/Ref.h"
#include "Shared/Entity/SwfMeshDisplayRenderer.h"

namespace korvane::flash
{
class AccDisplayRenderer;
}

namespace game
{

/*! The movie-textured mesh's display renderer in the game: every operation goes to an accelerated
 * display renderer of its own, whose per-frame render contexts are the snapshot slots. Recording
 * and drawing different slots from two threads is what that renderer is made for.
 */
class SwfMeshAccDisplayRenderer : public SwfMeshDisplayRenderer
{
	KORVANE_RTTI_CLASS;

public:
	SwfMeshAccDisplayRenderer();

	~SwfMeshAccDisplayRenderer() override;

	bool create(korvane::resource::IResourceManager* resourceManager, korvane::render::IRenderSystem* renderSystem, float width, float height,
		uint32_t frameCount, bool clearBackground) override;

	void build(int32_t frameIndex, bool keepAspect) override;

	void render(korvane::render::IRenderView* renderView, int32_t frameIndex) override;

	void destroy() override;

	void begin(const korvane::flash::FlashMovie* movie, const korvane::flash::SwfColor& backgroundColor) override;
	void beginMask(bool increment) override;
	void endMask() override;
	void renderShape(const korvane::flash::FlashMovie* movie, const korvane::Matrix33& transform, const korvane::flash::FlashShape* shape,
		const korvane::flash::SwfCxTransform& cxform) override;
	void renderMorphShape(const korvane::flash::FlashMovie* movie, const korvane::Matrix33& transform, const korvane::flash::FlashMorphShape* shape,
		const korvane::flash::SwfCxTransform& cxform) override;
	void renderGlyph(const korvane::flash::FlashMovie* movie, const korvane::Matrix33& transform, const korvane::flash::FlashShape* glyphShape,
		const korvane::flash::SwfColor& color, const korvane::flash::SwfCxTransform& cxform) override;
	void end() override;

	//! Null before create and after destroy.
	korvane::flash::AccDisplayRenderer* getAccRenderer() const { return m_renderer; }

private:
	korvane::Ref<korvane::flash::AccDisplayRenderer> m_renderer;
};

}
