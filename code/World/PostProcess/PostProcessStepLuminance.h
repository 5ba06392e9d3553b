/*
 * Stored form of a pass that reads a single target set and needs no list of sources.
 */
#pragma once

#include <cstdint>
#include "Render/Resource/Shader.h"
#include "Resource/ResourceRef.h"
#include "World/PostProcess/PostProcessStep.h"

namespace korvane::world
{

//! Reduces its source on a fixed 4 × 4 grid of samples.
class PostProcessStepLuminance : public PostProcessStep
{
	KORVANE_RTTI_CLASS;

public:
	Ref<Instance> create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem) const override;

	bool serialize(ISerializer& serializer) override;

	resource::ResourceRef<render::Shader> m_shader;
	// Id of the set to read; its colour target 0 is used.
	int32_t m_source = 0;
};

}
