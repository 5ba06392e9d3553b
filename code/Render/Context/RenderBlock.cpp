/*
 * Carries out render blocks on a render view. Blocks with a shader first put their parameters into
 * it, and those that draw then bind their buffers before the draw call, which needs both in place.
 * Target blocks touch no shader and only begin, end or clear a target.
 */
#include "Render/Context/RenderBlock.h"

#include "Render/Context/ProgramParameters.h"
#include "Render/IRenderView.h"
#include "Render/Resource/Shader.h"

namespace korvane::render
{

void RenderBlock::applyParameters() const
{
	// Either may be null; a block without a parameter list leaves the shader's values as they are.
	if (programParams && shader)
		programParams->fixup(shader);
}

void NullRenderBlock::render(IRenderView* renderView) const
{
	applyParameters();
}

void SimpleRenderBlock::render(IRenderView* renderView) const
{
	applyParameters();
	renderView->setIndexBuffer(indexBuffer);
	renderView->setVertexBuffer(vertexBuffer);
	if (shader && primitives)
		shader->draw(renderView, *primitives);
}

void NonIndexedRenderBlock::render(IRenderView* renderView) const
{
	applyParameters();
	renderView->setVertexBuffer(vertexBuffer);
	// No indices are read, so the index range is passed as 0 to 0.
	if (shader)
		shader->draw(renderView, Primitives{ primitive, false, offset, count, 0, 0 });
}

void IndexedRenderBlock::render(IRenderView* renderView) const
{
	applyParameters();
	renderView->setIndexBuffer(indexBuffer);
	renderView->setVertexBuffer(vertexBuffer);
	if (shader)
		shader->draw(renderView, Primitives{ primitive, true, offset, count, minIndex, maxIndex });
}

void TargetBeginRenderBlock::render(IRenderView* renderView) const
{
	renderView->begin(renderTargetSet, renderTarget, keepDepthStencil);
}

void TargetEndRenderBlock::render(IRenderView* renderView) const
{
	renderView->end();
}

void TargetClearRenderBlock::render(IRenderView* renderView) const
{
	// A zero mask selects nothing, so the view is not called.
	if (clearMask != 0)
		renderView->clear(clearMask, &color, depth, stencil);
}

}
