#pragma once

#include <cstdint>
#include <vector>
#include "Core/Ref.h"
#include "Render/Resource/Shader.h"
#include "Resource/ResourceRef.h"
#include "World/Entity/SpatialEntityData.h"

namespace korvane::render
{
class IRenderSystem;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace game
{

class ClothEntity;

//! A sheet of cloth hanging from anchored grid points; version 0 stored one resolution for both axes.
class ClothEntityData : public korvane::world::SpatialEntityData
{
	KORVANE_RTTI_CLASS;

public:
	struct Anchor
	{
		uint32_t x = 0;
		uint32_t y = 0;

		bool serialize(korvane::ISerializer& s);
	};

	bool serialize(korvane::ISerializer& s) override;

	/*! The cloth with its shader bound and its anchors set, placed at the description's
	 * transform; null when the shader cannot be bound or the buffers cannot be made.
	 */
	korvane::Ref<ClothEntity> createEntity(korvane::resource::IResourceManager* resourceManager, korvane::render::IRenderSystem* renderSystem) const;

	korvane::resource::ResourceRef<korvane::render::Shader> m_shader;
	uint32_t m_resolutionX = 10;
	uint32_t m_resolutionY = 10;
	float m_scale = 1.0f;
	std::vector<Anchor> m_anchors;
	uint32_t m_solverIterations = 4;
	float m_damping = 0.01f;
};

}
