#include "Flash/Acc/AccQuad.h"

#include "Flash/Acc/AccRecording.h"
#include "Flash/Acc/AccShaders.h"
#include "Render/IRenderSystem.h"
#include "Render/Resource/Shader.h"
#include "Render/VertexBuffer.h"
#include "Resource/IResourceManager.h"

namespace korvane::flash
{

bool AccQuad::create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem)
{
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
	const float strip[8] = { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f };
	for (float value : strip)
		*corners++ = value;
	m_vertexBuffer->unlock();
	return true;
}

bool AccQuad::render(render::RenderContext* renderContext, const Vector4& box, const Matrix33& transform, const Vector4& frameSize,
	const Vector4& viewSize, const Vector4& viewOffset) const
{
	if (!m_vertexBuffer)
		return true;
	const Matrix33 unitToBox(box.z - box.x, 0.0f, box.x, 0.0f, box.w - box.y, box.y, 0.0f, 0.0f, 1.0f);
	const acc::ParameterHandles& h = acc::parameterHandles();
	render::ProgramParameters* parameters = acc::beginParameters(renderContext);
	if (!parameters)
		return false;
	parameters->setMatrixParameter(h.transform, acc::toMatrix44(transform * unitToBox));
	parameters->setVectorParameter(h.frameSize, frameSize);
	parameters->setVectorParameter(h.viewSize, viewSize);
	parameters->setVectorParameter(h.viewOffset, viewOffset);
	parameters->setVectorParameter(h.cxFormMul, Vector4(0.0f, 0.0f, 0.0f, 0.0f));
	parameters->setVectorParameter(h.cxFormAdd, Vector4(0.0f, 0.0f, 0.0f, 0.0f));
	parameters->setStencilReference(0);
	if (!acc::endParameters(renderContext, parameters))
		return false;
	render::NonIndexedRenderBlock* block = renderContext->allocBlock<render::NonIndexedRenderBlock>();
	if (!block)
		return false;
	block->shader = m_shaders[0].get().ptr();
	block->programParams = parameters;
	block->vertexBuffer = m_vertexBuffer;
	block->primitive = render::PtTriangleStrip;
	block->offset = 0;
	block->count = 2;
	renderContext->draw(render::RqOverlay, block);
	return true;
}

void AccQuad::destroy()
{
	if (m_vertexBuffer)
		m_vertexBuffer->destroy();
	m_vertexBuffer = nullptr;
}

}
