/*
 * Draws with a shader that samples one source around each point on a fixed grid. The grid is
 * filled in once, when the instance is made, while the scale that turns it into texture
 * coordinates follows the source's size at each draw. A missing shader at creation gives no
 * instance; a missing source at draw time only skips that draw.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Render/ParameterHandle.h"
#include "Render/RenderTargetSet.h"
#include "Render/ScreenRenderer.h"
#include "Render/VertexBuffer.h"
#include "Resource/Member.h"
#include "World/PostProcess/PostProcess.h"
#include "World/PostProcess/PostProcessParams.h"
#include "World/PostProcess/PostProcessSource.h"
#include "World/PostProcess/PostProcessStepLuminance.h"

namespace korvane::world
{
namespace
{

class LuminanceInstance : public PostProcessStep::Instance
{
public:
	LuminanceInstance(const PostProcessStepLuminance* step, const resource::ResourceRef<render::Shader>& shader)
	:	m_step(step)
	,	m_shader(shader)
	,	m_handleSourceTexture(render::getParameterHandle(L"SourceTexture"))
	,	m_handleSampleOffsets(render::getParameterHandle(L"SampleOffsets"))
	,	m_handleSampleOffsetScale(render::getParameterHandle(L"SampleOffsetScale"))
	{
		// Rows i and columns j of a grid from (−1, −1) to (2, 2).
		for (int32_t i = 0; i < 4; ++i)
		{
			// The row picks the block of four and the column the place in it: i = 0, j = 3 fills
			// entry 3 with (2, -1).
			for (int32_t j = 0; j < 4; ++j)
				m_sampleOffsets[4 * i + j] = Vector4(float(j - 1), float(i - 1), 0.0f, 0.0f);
		}
	}

	void destroy() override {}

	void render(PostProcess* postProcess, render::IRenderView* renderView, render::ScreenRenderer* screenRenderer, const PostProcessParams&) override
	{
		resource::ResourceRef<render::Shader> shader = m_shader;
		if (!shader.validate())
			return;
		// Looked up at each draw, because the post-process owns the mapping from id to set.
		Ref<render::RenderTargetSet> source = postProcess->getTargetRef(m_step->m_source);
		if (!source)
			return;

		const float w = float(source->getWidth());
		const float h = float(source->getHeight());
		postProcess->applyParameters(shader.get());
		shader.get()->setTextureParameter(m_handleSourceTexture, resource::ResourceRef<render::ITexture>(source->getColorTexture(0).ptr()));
		shader.get()->setVectorArrayParameter(m_handleSampleOffsets, m_sampleOffsets, 16);
		// x and y hold the size of one texel, z and w half of that. A 64 by 32 source gives (1/64,
		// 1/32, 1/128, 1/64).
		shader.get()->setVectorParameter(m_handleSampleOffsetScale, Vector4(1.0f / w, 1.0f / h, 0.5f / w, 0.5f / h));
		screenRenderer->draw(renderView, shader.get());
	}

private:
	// Owning reference, since the source id is read from the step at each draw.
	Ref<const PostProcessStepLuminance> m_step;
	resource::ResourceRef<render::Shader> m_shader;
	// Offsets in whole texels, the same for every source size. The length must match the count of
	// 16 passed in render().
	Vector4 m_sampleOffsets[16];
	int32_t m_handleSourceTexture;
	int32_t m_handleSampleOffsets;
	int32_t m_handleSampleOffsetScale;
};

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.world.PostProcessStepLuminance", 0, PostProcessStepLuminance, PostProcessStep)

Ref<PostProcessStep::Instance> PostProcessStepLuminance::create(resource::IResourceManager* resourceManager, render::IRenderSystem*) const
{
	resource::ResourceRef<render::Shader> shader;
	if (!bindStepShader(resourceManager, m_shader, shader))
		return nullptr;
	return new LuminanceInstance(this, shader);
}

bool PostProcessStepLuminance::serialize(ISerializer& serializer)
{
	return serializer >> resource::Member<render::Shader>(L"shader", m_shader) &&
		serializer >> Member<int32_t>(L"source", m_source);
}

}
