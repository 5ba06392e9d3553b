/*
 * Lets a list of steps stand wherever one step is expected, including inside another chain.
 */
#pragma once

#include "Core/RefArray.h"
#include "World/PostProcess/PostProcessStep.h"

namespace korvane::world
{

//! Runs its steps in order as one step.
class PostProcessStepChain : public PostProcessStep
{
	KORVANE_RTTI_CLASS;

public:
	Ref<Instance> create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem) const override;

	bool serialize(ISerializer& serializer) override;

	// A null entry makes create() fail.
	RefArray<PostProcessStep> m_steps;
};

}
