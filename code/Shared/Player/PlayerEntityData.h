#pragma once

#include "Resource/ResourceRef.h"
#include "Shared/Entity/GameEntityData.h"

namespace korvane::script
{
class IScriptContext;
}

namespace korvane::world
{
class EntityData;
}

namespace game
{

/*! The description of the ball: its visuals, effects, trail and script. The ball's sphere body
 * is not described; its radius comes from the size of the ball's visual. The description's
 * transform is the ball's spawn transform.
 */
class PlayerEntityData : public GameEntityData
{
	KORVANE_RTTI_CLASS;

public:
	PlayerEntityData();

	~PlayerEntityData() override;

	bool serialize(korvane::ISerializer& s) override;

	/*! The ball, or null. A ball is made only with a physics manager to give it its body, and only
	 * when its visual is a mesh entity; the effects, trail and death visual are optional.
	 */
	korvane::Ref<korvane::world::Entity> createEntity(korvane::world::IEntityBuilder* builder, korvane::resource::IResourceManager* resourceManager,
		korvane::physics::PhysicsManager* physicsManager) const override;

	korvane::Ref<korvane::world::SpatialEntityData> m_characterEntityData;
	korvane::Ref<korvane::world::SpatialEntityData> m_moveEffectEntityData;
	korvane::Ref<korvane::world::SpatialEntityData> m_spawnEffectEntityData;
	korvane::Ref<korvane::world::EntityData> m_moveTrailEntityData;
	korvane::Ref<korvane::world::SpatialEntityData> m_deathEntityData;
	korvane::resource::ResourceRef<korvane::script::IScriptContext> m_script;
};

}
