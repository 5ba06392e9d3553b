#pragma once

#include <cstdint>
#include "Render/Resource/Shader.h"
#include "Resource/ResourceRef.h"
#include "World/PostProcess/PostProcessStep.h"

namespace korvane::world
{

//! Screen-space ambient occlusion from the frame (input −1) and the view depth (input −2).
class PostProcessStepSsao : public PostProcessStep
{
	KORVANE_RTTI_CLASS;

public:
	Ref<Instance> create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem) const override;

	bool serialize(ISerializer& serializer) override;

	resource::ResourceRef<render::Shader> m_shader;
};

}
