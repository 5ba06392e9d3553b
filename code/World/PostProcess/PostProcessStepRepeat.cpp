/*
 * Runs another step several times per frame by wrapping its instance. create() makes the inner
 * instance once, and the wrapper calls its render() in a loop and hands destroy() on to it.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "World/PostProcess/PostProcessStepRepeat.h"

namespace korvane::world
{
namespace
{

class RepeatInstance : public PostProcessStep::Instance
{
public:
	RepeatInstance(uint32_t count, PostProcessStep::Instance* instance) : m_count(count), m_instance(instance) {}

	void destroy() override { m_instance->destroy(); }

	void render(PostProcess* postProcess, render::IRenderView* renderView, render::ScreenRenderer* screenRenderer, const PostProcessParams& params) override
	{
		// The same instance is drawn each time, so state it keeps between draws carries over from
		// one pass to the next. A count of 0 draws nothing.
		for (uint32_t i = 0; i < m_count; ++i)
			m_instance->render(postProcess, renderView, screenRenderer, params);
	}

private:
	uint32_t m_count;
	Ref<PostProcessStep::Instance> m_instance;
};

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.world.PostProcessStepRepeat", 0, PostProcessStepRepeat, PostProcessStep)

Ref<PostProcessStep::Instance> PostProcessStepRepeat::create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem) const
{
	// An unset step gives no instance, the same as an inner step that fails.
	Ref<Instance> instance = m_step ? m_step->create(resourceManager, renderSystem) : nullptr;
	if (!instance)
		return nullptr;
	return new RepeatInstance(m_count, instance);
}

bool PostProcessStepRepeat::serialize(ISerializer& serializer)
{
	return serializer >> Member<uint32_t>(L"count", m_count) &&
		serializer >> ObjectRefMember<PostProcessStep>(L"step", m_step);
}

}
