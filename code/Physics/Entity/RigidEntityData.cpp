/*
 * Stores the descriptions of a body and its optional child, and builds a rigid entity from them.
 * createEntity makes the body first and the child second, places both at this data's transform,
 * and gives up with null at the first failure.
 */
#include "Core/Serialization/ObjectRefMember.h"
#include "Physics/Body.h"
#include "Physics/Desc/BodyDesc.h"
#include "Physics/Entity/RigidEntity.h"
#include "Physics/Entity/RigidEntityData.h"
#include "Physics/PhysicsManager.h"
#include "World/Entity/IEntityBuilder.h"
#include "World/Entity/SpatialEntity.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.physics.RigidEntityData", 0, RigidEntityData, world::SpatialEntityData)

RigidEntityData::RigidEntityData() = default;

RigidEntityData::~RigidEntityData() = default;

bool RigidEntityData::serialize(ISerializer& serializer)
{
	if (!world::SpatialEntityData::serialize(serializer))
		return false;
	if (!(serializer >> ObjectRefMember<BodyDesc>(L"bodyDesc", m_bodyDesc)))
		return false;
	return serializer >> ObjectRefMember<world::SpatialEntityData>(L"entityData", m_entityData);
}

Ref<RigidEntity> RigidEntityData::createEntity(world::IEntityBuilder* builder, resource::IResourceManager* resourceManager, PhysicsManager* physicsManager) const
{
	if (!m_bodyDesc || !physicsManager)
		return nullptr;
	// The description must be bound before createBody uses it.
	if (!m_bodyDesc->bind(resourceManager))
		return nullptr;

	Ref<Body> body = physicsManager->createBody(m_bodyDesc);
	if (!body)
		return nullptr;
	// Placed before it is enabled, so the body never enters the simulation at another position.
	body->setTransform(getTransform());
	body->setEnable(true);

	Ref<world::SpatialEntity> entity;
	if (m_entityData)
	{
		// A child description without a builder counts as a failure, not as a childless entity.
		entity = builder ? checkedCast<world::SpatialEntity>(builder->create(m_entityData)) : nullptr;
		if (!entity)
		{
			// No rigid entity owns the body yet, so it must be destroyed here.
			body->destroy();
			return nullptr;
		}
		entity->setTransform(getTransform());
	}

	return new RigidEntity(body, entity);
}

void RigidEntityData::setBodyDesc(BodyDesc* bodyDesc)
{
	m_bodyDesc = bodyDesc;
}

void RigidEntityData::setEntityData(world::SpatialEntityData* entityData)
{
	m_entityData = entityData;
}

}
