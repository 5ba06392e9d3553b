#pragma once

#include <cstdint>
#include "World/PostProcess/PostProcessStep.h"

namespace korvane::world
{

//! Exchanges the sets stored under two ids; the exchange lasts into later steps and runs.
class PostProcessStepSwapTargets : public PostProcessStep
{
	KORVANE_RTTI_CLASS;

public:
	Ref<Instance> create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem) const override;

	bool serialize(ISerializer& serializer) override;

	int32_t m_destination = 0;
	int32_t m_source = 0;
};

}
