#pragma once

#include <cstdint>
#include "Core/Math/Vector4.h"
#include "Resource/ResourceRef.h"
#include "Shared/Entity/GameEntityData.h"

namespace korvane::script
{
class IScriptContext;
}

namespace game
{

//! One kind of pickup of a block set: its two looks, its script, its touch box and its kind.
class PickupEntityData : public GameEntityData
{
	KORVANE_RTTI_CLASS;

public:
	PickupEntityData();

	~PickupEntityData() override;

	//! Versions below 6 carry a wobble visual and centre, which are read and dropped.
	bool serialize(korvane::ISerializer& s) override;

	/*! The pickup at the description's transform, or null when its resources or its script cannot
	 * be had; a visual that cannot be made is left out.
	 */
	korvane::Ref<korvane::world::Entity> createEntity(korvane::world::IEntityBuilder* builder, korvane::resource::IResourceManager* resourceManager,
		korvane::physics::PhysicsManager* physicsManager) const override;

	korvane::Ref<korvane::world::SpatialEntityData> m_highresStaticEntityData;
	korvane::Ref<korvane::world::SpatialEntityData> m_pixelatedStaticEntityData;
	korvane::resource::ResourceRef<korvane::script::IScriptContext> m_script;
	//! The empty box (minimum above maximum) lets the visuals' box stand for it.
	korvane::Vector4 m_collisionBoxMin;
	korvane::Vector4 m_collisionBoxMax;
	int32_t m_pickupType = 0;
};

}
