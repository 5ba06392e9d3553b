#pragma once

#include <cstdint>
#include "Resource/ResourceRef.h"
#include "Shared/Entity/GameEntityData.h"

namespace korvane::script
{
class IScriptContext;
}

namespace game
{

//! One kind of block of a block set: its two looks, its script, its friction and its kind.
class VoxaEntityData : public GameEntityData
{
	KORVANE_RTTI_CLASS;

public:
	VoxaEntityData();

	~VoxaEntityData() override;

	bool serialize(korvane::ISerializer& s) override;

	/*! The block, or null when its resources, its script or one of its visuals cannot be had; the
	 * block gets a static body only with a physics manager.
	 */
	korvane::Ref<korvane::world::Entity> createEntity(korvane::world::IEntityBuilder* builder, korvane::resource::IResourceManager* resourceManager,
		korvane::physics::PhysicsManager* physicsManager) const override;

	korvane::Ref<korvane::world::SpatialEntityData> m_visualEntityDataPretty;
	korvane::Ref<korvane::world::SpatialEntityData> m_visualEntityDataUgly;
	korvane::resource::ResourceRef<korvane::script::IScriptContext> m_script;
	float m_friction = 0.95f;
	bool m_randomFlipable = false;
	float m_tiltFactor = 1.0f;
	int32_t m_voxaType = 0;
};

}
