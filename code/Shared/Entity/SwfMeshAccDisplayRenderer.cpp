/*
 * Passes display renderer calls on to an accelerated renderer that exists only between a
 * successful create and destroy. The forwarding methods test the pointer, so outside that span
 * they do nothing. A frame is recorded by build followed by the movie player's calls, and render
 * later draws it by the same index.
 */
#include "Flash/Acc/AccDisplayRenderer.h"
#include "Shared/Entity/SwfMeshAccDisplayRenderer.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.SwfMeshAccDisplayRenderer", SwfMeshAccDisplayRenderer, SwfMeshDisplayRenderer)

SwfMeshAccDisplayRenderer::SwfMeshAccDisplayRenderer() = default;

SwfMeshAccDisplayRenderer::~SwfMeshAccDisplayRenderer()
{
	// In a destructor this virtual call resolves to this class's own version, which does nothing
	// if the renderer is already gone.
	destroy();
}

bool SwfMeshAccDisplayRenderer::create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem, float width, float height,
	uint32_t frameCount, bool clearBackground)
{
	// Drops an earlier renderer first, so create can be called again; if it then fails, no
	// renderer is left.
	destroy();
	if (!renderSystem)
		return false;
	Ref<flash::AccDisplayRenderer> renderer = new flash::AccDisplayRenderer();
	if (!renderer->create(resourceManager, renderSystem, width, height, frameCount, clearBackground))
	{
		// The failed renderer has not reached m_renderer, so destroy() could not clean it up
		// later.
		renderer->destroy();
		return false;
	}
	m_renderer = renderer;
	return true;
}

// The index is passed on unchecked. SwfMeshEntity uses 0 to 2, matching the 3 frames it asks for
// in create.
void SwfMeshAccDisplayRenderer::build(int32_t frameIndex, bool keepAspect)
{
	if (m_renderer)
		m_renderer->build(frameIndex, keepAspect);
}

void SwfMeshAccDisplayRenderer::render(render::IRenderView* renderView, int32_t frameIndex)
{
	if (m_renderer)
		m_renderer->render(renderView, frameIndex);
}

void SwfMeshAccDisplayRenderer::destroy()
{
	if (m_renderer)
	{
		m_renderer->destroy();
		m_renderer = nullptr;
	}
}

void SwfMeshAccDisplayRenderer::begin(const flash::FlashMovie* movie, const flash::SwfColor& backgroundColor)
{
	if (m_renderer)
		m_renderer->begin(movie, backgroundColor);
}

void SwfMeshAccDisplayRenderer::beginMask(bool increment)
{
	if (m_renderer)
		m_renderer->beginMask(increment);
}

void SwfMeshAccDisplayRenderer::endMask()
{
	if (m_renderer)
		m_renderer->endMask();
}

void SwfMeshAccDisplayRenderer::renderShape(const flash::FlashMovie* movie, const Matrix33& transform, const flash::FlashShape* shape,
	const flash::SwfCxTransform& cxform)
{
	if (m_renderer)
		m_renderer->renderShape(movie, transform, shape, cxform);
}

void SwfMeshAccDisplayRenderer::renderMorphShape(const flash::FlashMovie* movie, const Matrix33& transform, const flash::FlashMorphShape* shape,
	const flash::SwfCxTransform& cxform)
{
	if (m_renderer)
		m_renderer->renderMorphShape(movie, transform, shape, cxform);
}

void SwfMeshAccDisplayRenderer::renderGlyph(const flash::FlashMovie* movie, const Matrix33& transform, const flash::FlashShape* glyphShape,
	const flash::SwfColor& color, const flash::SwfCxTransform& cxform)
{
	if (m_renderer)
		m_renderer->renderGlyph(movie, transform, glyphShape, color, cxform);
}

void SwfMeshAccDisplayRenderer::end()
{
	if (m_renderer)
		m_renderer->end();
}

}
