#pragma once

#include <vector>
#include "Render/Resource/Shader.h"
#include "Resource/ResourceRef.h"
#include "World/PostProcess/PostProcessSource.h"
#include "World/PostProcess/PostProcessStep.h"

namespace korvane::world
{

//! Draws a quad with a shader fed by named sources, the run's time and delta time.
class PostProcessStepSimple : public PostProcessStep
{
	KORVANE_RTTI_CLASS;

public:
	Ref<Instance> create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem) const override;

	bool serialize(ISerializer& serializer) override;

	resource::ResourceRef<render::Shader> m_shader;
	std::vector<PostProcessSource> m_sources;
};

}
