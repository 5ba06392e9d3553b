#pragma once

#include <cstdint>
#include "Render/Resource/Shader.h"
#include "Resource/ResourceRef.h"
#include "World/PostProcess/PostProcessStep.h"

namespace korvane::world
{

//! Projects the shadow map (input −1) over the view depth (input −2) into a screen-space shadow mask.
class PostProcessStepSmProj : public PostProcessStep
{
	KORVANE_RTTI_CLASS;

public:
	Ref<Instance> create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem) const override;

	bool serialize(ISerializer& serializer) override;

	resource::ResourceRef<render::Shader> m_shader;
};

}
