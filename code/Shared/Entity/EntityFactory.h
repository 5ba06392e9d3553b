#pragma once

#include "Core/Ref.h"
#include "World/Entity/IEntityFactory.h"

namespace korvane::physics
{
class PhysicsManager;
}

namespace korvane::render
{
class IRenderSystem;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::sound
{
class SoundSystem;
class SurroundEnvironment;
}

namespace game
{

class GameEnvironment;

/*! Makes every game entity kind from its description: levels with their blocks, pickups and
 * ball, blocks, the scripted game entities (ball, pickups, volume triggers), layers and trails.
 * Any server may be missing; a kind that needs a missing one is made without it or not at all,
 * as its description decides.
 */
class EntityFactory : public korvane::world::IEntityFactory
{
	KORVANE_RTTI_CLASS;

public:
	EntityFactory(korvane::resource::IResourceManager* resourceManager, korvane::render::IRenderSystem* renderSystem,
		korvane::sound::SoundSystem* soundSystem, korvane::sound::SurroundEnvironment* surroundEnvironment,
		korvane::physics::PhysicsManager* physicsManager, GameEnvironment* gameEnvironment);

	~EntityFactory() override;

	//! The game's description types; a kind whose type record is not linked in is not served.
	TypeSet getEntityTypes() const override;

	//! The first kind the description is of, in the order the types are listed; null for any other.
	korvane::Ref<korvane::world::Entity> createEntity(korvane::world::IEntityBuilder* builder, const korvane::world::EntityData& entityData) const override;

private:
	korvane::Ref<korvane::resource::IResourceManager> m_resourceManager;
	korvane::Ref<korvane::render::IRenderSystem> m_renderSystem;
	korvane::Ref<korvane::sound::SoundSystem> m_soundSystem;
	korvane::Ref<korvane::sound::SurroundEnvironment> m_surroundEnvironment;
	korvane::Ref<korvane::physics::PhysicsManager> m_physicsManager;
	korvane::Ref<GameEnvironment> m_gameEnvironment;
};

}
