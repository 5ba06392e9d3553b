/*
 * Draws with a shader chosen in data, which makes it the general-purpose pass of a chain. create()
 * binds the shader, and the instance resolves its parameter handles once and sets sources and
 * timing at each draw. The running time belongs to the instance, so post-processes made from the
 * same settings each count their own.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/ValueObjectMember.h"
#include "Core/Serialization/VectorMember.h"
#include "Render/ParameterHandle.h"
#include "Render/ScreenRenderer.h"
#include "Render/VertexBuffer.h"
#include "Resource/Member.h"
#include "World/PostProcess/PostProcess.h"
#include "World/PostProcess/PostProcessParams.h"
#include "World/PostProcess/PostProcessStepSimple.h"

namespace korvane::world
{
namespace
{

class SimpleInstance : public PostProcessStep::Instance
{
public:
	SimpleInstance(const PostProcessStepSimple* step, const resource::ResourceRef<render::Shader>& shader)
	:	m_step(step)
	,	m_shader(shader)
	,	m_sources(resolveSources(step->m_sources))
	,	m_handleTime(render::getParameterHandle(L"Time"))
	,	m_handleDeltaTime(render::getParameterHandle(L"DeltaTime"))
	{
	}

	void destroy() override {}

	void render(PostProcess* postProcess, render::IRenderView* renderView, render::ScreenRenderer* screenRenderer, const PostProcessParams& params) override
	{
		resource::ResourceRef<render::Shader> shader = m_shader;
		// Leaving here also leaves the time where it is, so only frames that are drawn count.
		if (!shader.validate())
			return;

		// Comes before the step's own values, so that these win where both set the same parameter.
		postProcess->applyParameters(shader.get());
		shader.get()->setFloatParameter(m_handleTime, m_time);
		shader.get()->setFloatParameter(m_handleDeltaTime, params.deltaTime);
		bindSources(postProcess, shader.get(), m_sources);
		screenRenderer->draw(renderView, shader.get());

		// Added after the draw, so the first one sees a time of 0. With a constant delta of 0.5
		// the shader gets 0, 0.5, 1 and so on.
		m_time += params.deltaTime;
	}

private:
	Ref<const PostProcessStepSimple> m_step;
	resource::ResourceRef<render::Shader> m_shader;
	std::vector<PostProcessSourceHandles> m_sources;
	int32_t m_handleTime;
	int32_t m_handleDeltaTime;
	float m_time = 0.0f;
};

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.world.PostProcessStepSimple", 0, PostProcessStepSimple, PostProcessStep)

Ref<PostProcessStep::Instance> PostProcessStepSimple::create(resource::IResourceManager* resourceManager, render::IRenderSystem*) const
{
	resource::ResourceRef<render::Shader> shader;
	// Without a usable shader there is no instance, and a chain that holds this step fails as a
	// whole.
	if (!bindStepShader(resourceManager, m_shader, shader))
		return nullptr;
	return new SimpleInstance(this, shader);
}

bool PostProcessStepSimple::serialize(ISerializer& serializer)
{
	return serializer >> resource::Member<render::Shader>(L"shader", m_shader) &&
		serializer >> VectorMember<PostProcessSource, ValueObjectMember<PostProcessSource>>(L"sources", m_sources);
}

}
