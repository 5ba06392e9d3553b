/*
 * Keeps a four-corner strip in a vertex buffer and stretches it over a requested box with a
 * matrix. create must succeed first; without the buffer or the first shader clearCell returns
 * without drawing.
 */
#include "Flash/Acc/AccQuad.h"

#include "Flash/Acc/AccRecording.h"
#include "Flash/Acc/AccShaders.h"
#include "Render/IRenderSystem.h"
#include "Render/IRenderView.h"
#include "Render/Resource/Shader.h"
#include "Render/VertexBuffer.h"
#include "Resource/IResourceManager.h"

namespace korvane::flash
{

bool AccQuad::create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem)
{
	// Resolves the shared handles now, so that they exist before the first clearCell.
	acc::parameterHandles();
	if (!resourceManager || !renderSystem)
		return false;
	const AccShaderRole roles[4] = { AsQuad, AsQuadSecond, AsQuadThird, AsQuadFourth };
	for (int32_t i = 0; i < 4; ++i)
	{
		m_shaders[i] = getAccShaderGuid(roles[i]);
		if (!resourceManager->bind(m_shaders[i]) || !m_shaders[i].validate())
			return false;
	}

	m_vertexBuffer = renderSystem->createVertexBuffer({ render::VertexElement(render::DuPosition, render::DtFloat2, 0) }, 48, false);
	float* corners = m_vertexBuffer ? static_cast<float*>(m_vertexBuffer->lock()) : nullptr;
	if (!corners)
	{
		m_vertexBuffer = nullptr;
		return false;
	}
	// Corners run (0, 0), (1, 0), (0, 1), (1, 1), the order in which a strip forms two triangles
	// sharing the middle edge.
	const float strip[8] = { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f };
	for (float value : strip)
		*corners++ = value;
	m_vertexBuffer->unlock();
	return true;
}

void AccQuad::clearCell(render::IRenderView* renderView, const Vector4& box, const Vector4& viewOffset) const
{
	render::Shader* shader = m_shaders[0].get().ptr();
	if (!m_vertexBuffer || !shader)
		return;
	// Scales by the box's size, then moves to its minimum: for the box (10, 20, 110, 70) the
	// corner (1, 1) lands on (110, 70).
	const Matrix33 unitToBox(box.z - box.x, 0.0f, box.x, 0.0f, box.w - box.y, box.y, 0.0f, 0.0f, 1.0f);
	acc::setCellParameters(shader, unitToBox, box, viewOffset, Vector4(0.0f, 0.0f, 0.0f, 0.0f));
	renderView->setVertexBuffer(m_vertexBuffer);
	shader->draw(renderView, render::Primitives{ render::PtTriangleStrip, false, 0, 2, 0, 0 });
}

void AccQuad::destroy()
{
	if (m_vertexBuffer)
		m_vertexBuffer->destroy();
	m_vertexBuffer = nullptr;
}

}
