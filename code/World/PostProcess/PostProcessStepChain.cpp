/*
 * Makes a list of steps behave as a single one. create() builds an instance from each step, and
 * the chain instance passes render() and destroy() on to them in list order. Creation is all or
 * nothing: one failure undoes the whole chain.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/RefArrayMember.h"
#include "World/PostProcess/PostProcessStepChain.h"

namespace korvane::world
{
namespace
{

class ChainInstance : public PostProcessStep::Instance
{
public:
	explicit ChainInstance(RefArray<PostProcessStep::Instance>&& instances) : m_instances(std::move(instances)) {}

	void destroy() override
	{
		for (PostProcessStep::Instance* instance : m_instances)
			instance->destroy();
	}

	void render(PostProcess* postProcess, render::IRenderView* renderView, render::ScreenRenderer* screenRenderer, const PostProcessParams& params) override
	{
		// Order matters, since a step may draw into the target that an earlier one set.
		for (PostProcessStep::Instance* instance : m_instances)
			instance->render(postProcess, renderView, screenRenderer, params);
	}

private:
	RefArray<PostProcessStep::Instance> m_instances;
};

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.world.PostProcessStepChain", 0, PostProcessStepChain, PostProcessStep)

Ref<PostProcessStep::Instance> PostProcessStepChain::create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem) const
{
	RefArray<Instance> instances;
	for (PostProcessStep* step : m_steps)
	{
		// A null entry counts as a failure, just like a step that gives no instance.
		Ref<Instance> instance = step ? step->create(resourceManager, renderSystem) : nullptr;
		if (!instance)
		{
			// What was made so far lets go of its render resources before it is released.
			for (Instance* made : instances)
				made->destroy();
			return nullptr;
		}
		instances.push_back(instance);
	}
	// An empty list still gives an instance, one that draws nothing.
	return new ChainInstance(std::move(instances));
}

bool PostProcessStepChain::serialize(ISerializer& serializer)
{
	return serializer >> RefArrayMember<PostProcessStep>(L"steps", m_steps);
}

}
