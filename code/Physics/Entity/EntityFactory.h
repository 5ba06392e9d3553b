#pragma once

#include "Core/Ref.h"
#include "World/Entity/IEntityFactory.h"

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::physics
{

class PhysicsManager;

//! Builds rigid and articulated entities; its bodies come from the physics manager it is given.
class EntityFactory : public world::IEntityFactory
{
	KORVANE_RTTI_CLASS;

public:
	EntityFactory(resource::IResourceManager* resourceManager, PhysicsManager* physicsManager);

	~EntityFactory() override;

	TypeSet getEntityTypes() const override;

	Ref<world::Entity> createEntity(world::IEntityBuilder* builder, const world::EntityData& entityData) const override;

private:
	Ref<resource::IResourceManager> m_resourceManager;
	Ref<PhysicsManager> m_physicsManager;
};

}
