#pragma once

#include <cstdint>
#include "World/PostProcess/PostProcessStep.h"

namespace korvane::world
{

//! Ends the target begun before and begins the set under target (0: the caller's target).
class PostProcessStepSetTarget : public PostProcessStep
{
	KORVANE_RTTI_CLASS;

public:
	Ref<Instance> create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem) const override;

	bool serialize(ISerializer& serializer) override;

	int32_t m_target = 0;
};

}
