/*
 * Turns entity descriptions into physics entities. The listed types tell a builder what this
 * factory handles; createEntity then finds the matching description by run-time type and hands it
 * the builder and the managers held here.
 */
#include "Physics/Entity/ArticulatedEntity.h"
#include "Physics/Entity/ArticulatedEntityData.h"
#include "Physics/Entity/EntityFactory.h"
#include "Physics/Entity/RigidEntity.h"
#include "Physics/Entity/RigidEntityData.h"
#include "Physics/PhysicsManager.h"
#include "Resource/IResourceManager.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.EntityFactory", EntityFactory, world::IEntityFactory)

EntityFactory::EntityFactory(resource::IResourceManager* resourceManager, PhysicsManager* physicsManager)
	: m_resourceManager(resourceManager)
	, m_physicsManager(physicsManager)
{
}

EntityFactory::~EntityFactory() = default;

EntityFactory::TypeSet EntityFactory::getEntityTypes() const
{
	// Keep this in step with the casts in createEntity: a type listed here without a branch there
	// yields null.
	return { &RigidEntityData::getClassTypeInfo(), &ArticulatedEntityData::getClassTypeInfo() };
}

Ref<world::Entity> EntityFactory::createEntity(world::IEntityBuilder* builder, const world::EntityData& entityData) const
{
	if (const RigidEntityData* rigidData = checkedCast<RigidEntityData>(&entityData))
		return rigidData->createEntity(builder, m_resourceManager, m_physicsManager);
	// No resource manager is passed, since the children are made through the builder.
	if (const ArticulatedEntityData* articulatedData = checkedCast<ArticulatedEntityData>(&entityData))
		return articulatedData->createEntity(builder, m_physicsManager);
	return nullptr;
}

}
