#pragma once

#include "Core/Math/Vector4.h"
#include "Resource/ResourceRef.h"
#include "Shared/Entity/GameEntityData.h"

namespace korvane::script
{
class IScriptContext;
}

namespace game
{

//! An invisible box with a script, placed in a level scene.
class VolumeTriggerEntityData : public GameEntityData
{
	KORVANE_RTTI_CLASS;

public:
	VolumeTriggerEntityData();

	~VolumeTriggerEntityData() override;

	bool serialize(korvane::ISerializer& s) override;

	//! The trigger, or null when its resources or its script cannot be had.
	korvane::Ref<korvane::world::Entity> createEntity(korvane::world::IEntityBuilder* builder, korvane::resource::IResourceManager* resourceManager,
		korvane::physics::PhysicsManager* physicsManager) const override;

	//! Half the box's size on x, y and z in the trigger's frame.
	korvane::Vector4 m_extent = korvane::Vector4(0.0f, 0.0f, 0.0f, 0.0f);
	korvane::resource::ResourceRef<korvane::script::IScriptContext> m_script;
};

}
