#pragma once

#include "Core/Math/Transform.h"
#include "Core/RefArray.h"
#include "Physics/Entity/RigidEntity.h"
#include "Physics/Joint.h"
#include "World/Entity/SpatialEntity.h"

namespace korvane::physics
{

//! Rigid entities joined by joints; a joint slot stays null for a constraint that made none.
class ArticulatedEntity : public world::SpatialEntity
{
	KORVANE_RTTI_CLASS;

public:
	ArticulatedEntity(const Transform& transform, const RefArray<RigidEntity>& entities, const RefArray<Joint>& joints);

	~ArticulatedEntity() override;

	//! Joints first, so that no joint outlives the bodies it connects.
	void destroy() override;

	void update(const world::EntityUpdate* update) override;

	//! Moves every child by the change, so each keeps its placement relative to this entity.
	void setTransform(const Transform& transform) override;

	bool getTransform(Transform& outTransform) const override;

	Aabb getBoundingBox() const override;

	const RefArray<RigidEntity>& getEntities() const { return m_entities; }

	const RefArray<Joint>& getJoints() const { return m_joints; }

private:
	Transform m_transform;
	RefArray<RigidEntity> m_entities;
	RefArray<Joint> m_joints;
};

}
