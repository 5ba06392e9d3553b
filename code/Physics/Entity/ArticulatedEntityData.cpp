#include "Core/Log/Log.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Core/Serialization/RefArrayMember.h"
#include "Core/Serialization/ValueObjectMember.h"
#include "Core/Serialization/VectorMember.h"
#include "Physics/Body.h"
#include "Physics/Desc/JointDesc.h"
#include "Physics/Entity/ArticulatedEntity.h"
#include "Physics/Entity/ArticulatedEntityData.h"
#include "Physics/Entity/RigidEntity.h"
#include "Physics/Joint.h"
#include "Physics/PhysicsManager.h"
#include "World/Entity/IEntityBuilder.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.physics.ArticulatedEntityData", 0, ArticulatedEntityData, world::SpatialEntityData)

bool ArticulatedEntityData::Constraint::serialize(ISerializer& serializer)
{
	if (!(serializer >> ObjectRefMember<JointDesc>(L"jointDesc", jointDesc)))
		return false;
	if (!(serializer >> Member<int32_t>(L"entityIndex1", entityIndex1)))
		return false;
	return serializer >> Member<int32_t>(L"entityIndex2", entityIndex2);
}

ArticulatedEntityData::ArticulatedEntityData() = default;

ArticulatedEntityData::~ArticulatedEntityData() = default;

bool ArticulatedEntityData::serialize(ISerializer& serializer)
{
	if (!world::SpatialEntityData::serialize(serializer))
		return false;
	if (!(serializer >> RefArrayMember<RigidEntityData>(L"entityData", m_entityData)))
		return false;
	return serializer >> VectorMember<Constraint, ValueObjectMember<Constraint>>(L"constraints", m_constraints);
}

void ArticulatedEntityData::setTransform(const Transform& transform)
{
	const Transform delta = transform * getTransform().inverse();
	for (RigidEntityData* child : m_entityData)
	{
		if (child)
			child->setTransform(delta * child->getTransform());
	}
	world::SpatialEntityData::setTransform(transform);
}

Ref<ArticulatedEntity> ArticulatedEntityData::createEntity(world::IEntityBuilder* builder, PhysicsManager* physicsManager) const
{
	if (!builder || !physicsManager)
		return nullptr;

	// Checked before any child is built, so that bad data puts no body into the world even for the
	// length of the build. An index past the children names no entity; treating it as none would
	// quietly join the first body to the world instead of to the body the data meant.
	for (uint32_t i = 0; i < m_constraints.size(); ++i)
	{
		const Constraint& constraint = m_constraints[i];
		if (constraint.entityIndex1 >= int32_t(m_entityData.size()) || constraint.entityIndex2 >= int32_t(m_entityData.size()))
		{
			log::error << L"Creating articulated entity failed; constraint " << int32_t(i) << L" names an entity past the "
				<< int32_t(m_entityData.size()) << L" children" << Endl;
			return nullptr;
		}
	}

	RefArray<RigidEntity> entities(m_entityData.size());
	for (uint32_t i = 0; i < m_entityData.size(); ++i)
	{
		Ref<RigidEntity> entity = checkedCast<RigidEntity>(builder->create(m_entityData[i]));
		if (!entity)
			return nullptr;
		entities[i] = entity;
	}

	// Joints go before the rigid entities that are let go on failure, so none outlives its bodies.
	RefArray<Joint> joints(uint32_t(m_constraints.size()));
	auto destroyJoints = [&joints]() {
		for (Joint* joint : joints)
		{
			if (joint)
				joint->destroy();
		}
		joints.clear();
	};

	for (uint32_t i = 0; i < m_constraints.size(); ++i)
	{
		const Constraint& constraint = m_constraints[i];
		Ref<Body> body1 = constraint.entityIndex1 >= 0 ? entities[constraint.entityIndex1]->getBody() : nullptr;
		Ref<Body> body2 = constraint.entityIndex2 >= 0 ? entities[constraint.entityIndex2]->getBody() : nullptr;
		if (!body1)
			continue;
		Ref<Joint> joint = physicsManager->createJoint(constraint.jointDesc, getTransform(), body1, body2);
		if (!joint)
		{
			destroyJoints();
			return nullptr;
		}
		joint->setEnable(true);
		joints[i] = joint;
	}

	return new ArticulatedEntity(getTransform(), entities, joints);
}

}
