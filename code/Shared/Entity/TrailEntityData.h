#pragma once

#include "Core/Ref.h"
#include "Render/Resource/Shader.h"
#include "Resource/ResourceRef.h"
#include "World/Entity/EntityData.h"

namespace korvane::resource
{
class IResourceManager;
}

namespace game
{

class TrailEntity;

//! The description of the ball's trail; it stores none of the base description's members.
class TrailEntityData : public korvane::world::EntityData
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(korvane::ISerializer& s) override;

	//! The trail with its shader bound, or null when the shader cannot be bound.
	korvane::Ref<TrailEntity> createEntity(korvane::resource::IResourceManager* resourceManager) const;

	korvane::resource::ResourceRef<korvane::render::Shader> m_shader;
	float m_minDistance = 0.1f;
	//! Stored; the trail does not use it.
	float m_breakDistance = 1.0f;
	float m_width = 0.1f;
};

}
