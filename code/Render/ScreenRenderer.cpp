/*
 * Builds a fixed quad of two triangles in a vertex buffer and draws it with whatever shader the
 * caller passes. create() must have succeeded before draw(), which binds the buffer made there and
 * uses the primitive range stored beside it.
 */
#include "Render/ScreenRenderer.h"

#include <cstring>
#include "Render/IRenderSystem.h"
#include "Render/IRenderView.h"
#include "Render/Resource/Shader.h"
#include "Render/VertexBuffer.h"

namespace korvane::render
{
namespace
{

struct ScreenVertex
{
	float x, y;
	float u, v;
};

// Two triangles; v grows downwards, so (0, 0) is the top-left corner of the target.
const ScreenVertex c_screenVertices[] = {
	{ -1.0f, 1.0f, 0.0f, 0.0f },
	{ 1.0f, 1.0f, 1.0f, 0.0f },
	{ 1.0f, -1.0f, 1.0f, 1.0f },
	{ -1.0f, 1.0f, 0.0f, 0.0f },
	{ 1.0f, -1.0f, 1.0f, 1.0f },
	{ -1.0f, -1.0f, 0.0f, 1.0f },
};

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.ScreenRenderer", ScreenRenderer, Object)

bool ScreenRenderer::create(IRenderSystem* renderSystem)
{
	// Offsets follow ScreenVertex: two position floats fill bytes 0 to 7, so the texture
	// coordinate starts at 8.
	const VertexElements elements = { VertexElement(DuPosition, DtFloat2, 0, 0), VertexElement(DuCustom, DtFloat2, 8, 0) };
	Ref<VertexBuffer> vertexBuffer = renderSystem->createVertexBuffer(elements, sizeof(c_screenVertices), false);
	if (!vertexBuffer)
		return false;
	void* vertices = vertexBuffer->lock();
	if (!vertices)
	{
		vertexBuffer->destroy();
		return false;
	}
	// Copies 6 vertices of 16 bytes, 96 in all, exactly the size requested above.
	std::memcpy(vertices, c_screenVertices, sizeof(c_screenVertices));
	vertexBuffer->unlock();

	// Assigned only after the fill, so the failure returns above leave the member untouched.
	m_vertexBuffer = vertexBuffer;
	m_primitives = Primitives{ PtTriangles, false, 0, 2, 0, 0 };
	return true;
}

void ScreenRenderer::destroy()
{
	destroyAndRelease(m_vertexBuffer);
}

void ScreenRenderer::draw(IRenderView* renderView, Shader* shader)
{
	renderView->setVertexBuffer(m_vertexBuffer);
	shader->draw(renderView, m_primitives);
}

}
