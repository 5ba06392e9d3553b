#pragma once

#include <cstdint>
#include "Core/Ref.h"
#include "Render/ITexture.h"
#include "Render/Resource/Shader.h"
#include "Resource/ResourceRef.h"
#include "Weather/CloudMask.h"
#include "Weather/CloudParticleData.h"
#include "World/Entity/SpatialEntityData.h"

namespace korvane::render
{
class IRenderSystem;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::weather
{

class CloudEntity;

//! A placed cloud: its shaders and particle texture, its impostor slices and how its particles are made.
class CloudEntityData : public world::SpatialEntityData
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	/*! Null when a shader or the particle texture cannot be bound, or the entity cannot be made;
	 * a mask that cannot be bound does not matter.
	 */
	Ref<CloudEntity> createEntity(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem) const;

	resource::ResourceRef<render::Shader> m_particleShader;
	resource::ResourceRef<render::ITexture> m_particleTexture;
	resource::ResourceRef<render::Shader> m_impostorShader;
	resource::ResourceRef<CloudMask> m_mask;
	uint32_t m_impostorTargetResolution = 256;
	uint32_t m_impostorSliceCount = 1;
	uint32_t m_updateFrequency = 10;
	float m_updatePositionThreshold = 0.1f;
	float m_updateDirectionThreshold = 0.1f;
	CloudParticleData m_particleData;
};

}
