/*
 * Declares the factory that connects animated mesh descriptions to the world's entity creation;
 * its only state is the two managers given at construction.
 */
#pragma once

#include "Core/Ref.h"
#include "World/Entity/IEntityFactory.h"

namespace korvane::physics
{
class PhysicsManager;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::animation
{

//! Lets animated mesh descriptions build their entities with the resource and physics managers.
class AnimatedMeshEntityFactory : public world::IEntityFactory
{
	KORVANE_RTTI_CLASS;

public:
	AnimatedMeshEntityFactory(resource::IResourceManager* resourceManager, physics::PhysicsManager* physicsManager);

	~AnimatedMeshEntityFactory() override;

	TypeSet getEntityTypes() const override;

	// The builder goes unused, because the description makes its entity from the managers alone.
	Ref<world::Entity> createEntity(world::IEntityBuilder* builder, const world::EntityData& entityData) const override;

private:
	Ref<resource::IResourceManager> m_resourceManager;
	Ref<physics::PhysicsManager> m_physicsManager;
};

}
