/*
 * Builds animated mesh entities for the world from their descriptions. The factory announces one
 * description type and, when given such a description, passes it the two managers; the description
 * does the actual construction.
 */
#include "Animation/AnimatedMeshEntity.h"
#include "Animation/AnimatedMeshEntityData.h"
#include "Animation/AnimatedMeshEntityFactory.h"
#include "Animation/Graph/StatePoseControllerData.h"
#include "Animation/IK/IKPoseControllerData.h"
#include "Animation/RagDoll/RagDollPoseControllerData.h"
#include "Physics/PhysicsManager.h"
#include "Resource/IResourceManager.h"

namespace korvane::animation
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.animation.AnimatedMeshEntityFactory", AnimatedMeshEntityFactory, world::IEntityFactory)

AnimatedMeshEntityFactory::AnimatedMeshEntityFactory(resource::IResourceManager* resourceManager, physics::PhysicsManager* physicsManager)
:	m_resourceManager(resourceManager)
,	m_physicsManager(physicsManager)
{
	// Descriptions are read by type name only; keep their records linked.
	forceLinkType(AnimatedMeshEntityData::getClassTypeInfo());
	forceLinkType(StatePoseControllerData::getClassTypeInfo());
	forceLinkType(IKPoseControllerData::getClassTypeInfo());
	forceLinkType(RagDollPoseControllerData::getClassTypeInfo());
}

AnimatedMeshEntityFactory::~AnimatedMeshEntityFactory() = default;

world::IEntityFactory::TypeSet AnimatedMeshEntityFactory::getEntityTypes() const
{
	// createEntity casts to this same type, so another description type listed here needs its own
	// handling there.
	return { &AnimatedMeshEntityData::getClassTypeInfo() };
}

Ref<world::Entity> AnimatedMeshEntityFactory::createEntity(world::IEntityBuilder*, const world::EntityData& entityData) const
{
	const auto* data = checkedCast<AnimatedMeshEntityData>(&entityData);
	if (!data)
		return nullptr;
	// Null also comes back from here when the mesh or the skeleton cannot be bound, so a matching
	// type does not guarantee an entity.
	return data->createEntity(m_resourceManager, m_physicsManager);
}

}
