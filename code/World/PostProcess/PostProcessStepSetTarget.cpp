/*
 * Switches the render target in the middle of a chain, so that the steps after it draw somewhere
 * else. The instance carries only the target id and leaves the switch itself to the post-process.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "World/PostProcess/PostProcess.h"
#include "World/PostProcess/PostProcessStepSetTarget.h"

namespace korvane::world
{
namespace
{

class SetTargetInstance : public PostProcessStep::Instance
{
public:
	explicit SetTargetInstance(int32_t target) : m_target(target) {}

	void destroy() override {}

	void render(PostProcess* postProcess, render::IRenderView* renderView, render::ScreenRenderer*, const PostProcessParams&) override
	{
		postProcess->setTarget(renderView, m_target);
	}

private:
	// Copied from the step, so the instance needs no reference back to it.
	int32_t m_target;
};

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.world.PostProcessStepSetTarget", 0, PostProcessStepSetTarget, PostProcessStep)

Ref<PostProcessStep::Instance> PostProcessStepSetTarget::create(resource::IResourceManager*, render::IRenderSystem*) const
{
	// Needs neither shader nor render system, so there is no failure to report.
	return new SetTargetInstance(m_target);
}

bool PostProcessStepSetTarget::serialize(ISerializer& serializer)
{
	return serializer >> Member<int32_t>(L"target", m_target);
}

}
