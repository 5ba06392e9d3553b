/*
 * Stored form of a loop around one step, which may itself be a chain.
 */
#pragma once

#include <cstdint>
#include "World/PostProcess/PostProcessStep.h"

namespace korvane::world
{

//! Runs one step count times in a row.
class PostProcessStepRepeat : public PostProcessStep
{
	KORVANE_RTTI_CLASS;

public:
	Ref<Instance> create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem) const override;

	bool serialize(ISerializer& serializer) override;

	// The default of 0 makes an instance that draws nothing.
	uint32_t m_count = 0;
	Ref<PostProcessStep> m_step;
};

}
