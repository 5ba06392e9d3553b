/*
 * Swaps two of a PostProcess's target references without touching any pixels. create copies the
 * two serialized ids into the instance, so changing the step later does not affect instances
 * already made.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Render/RenderTargetSet.h"
#include "World/PostProcess/PostProcess.h"
#include "World/PostProcess/PostProcessStepSwapTargets.h"

namespace korvane::world
{
namespace
{

class SwapTargetsInstance : public PostProcessStep::Instance
{
public:
	SwapTargetsInstance(int32_t destination, int32_t source) : m_destination(destination), m_source(source) {}

	void destroy() override {}

	void render(PostProcess* postProcess, render::IRenderView*, render::ScreenRenderer*, const PostProcessParams&) override
	{
		// Both must be references to the stored entries; with copies the swap would be lost on
		// return.
		Ref<render::RenderTargetSet>& destination = postProcess->getTargetRef(m_destination);
		Ref<render::RenderTargetSet>& source = postProcess->getTargetRef(m_source);
		// Keeps the first set alive while its entry is overwritten. Equal ids leave the entry as
		// it was.
		Ref<render::RenderTargetSet> held = destination;
		destination = source;
		source = held;
	}

private:
	int32_t m_destination;
	int32_t m_source;
};

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.world.PostProcessStepSwapTargets", 0, PostProcessStepSwapTargets, PostProcessStep)

Ref<PostProcessStep::Instance> PostProcessStepSwapTargets::create(resource::IResourceManager*, render::IRenderSystem*) const
{
	return new SwapTargetsInstance(m_destination, m_source);
}

bool PostProcessStepSwapTargets::serialize(ISerializer& serializer)
{
	return serializer >> Member<int32_t>(L"destination", m_destination) &&
		serializer >> Member<int32_t>(L"source", m_source);
}

}
