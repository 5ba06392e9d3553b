#pragma once

#include <cstdint>
#include <vector>
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Physics/Entity/RigidEntityData.h"
#include "World/Entity/SpatialEntityData.h"

namespace korvane::physics
{

class ArticulatedEntity;
class JointDesc;

/*! Rigid entities and the joints between them. Child transforms are world transforms; joint
 * anchors and axes are given in this description's own frame. Moving the description moves
 * every child with it.
 */
class ArticulatedEntityData : public world::SpatialEntityData
{
	KORVANE_RTTI_CLASS;

public:
	//! A joint between two children, named by index (−1: none; a missing second body joins the world).
	struct Constraint
	{
		Ref<JointDesc> jointDesc;
		int32_t entityIndex1 = -1;
		int32_t entityIndex2 = -1;

		bool serialize(ISerializer& serializer);
	};

	ArticulatedEntityData();

	~ArticulatedEntityData() override;

	bool serialize(ISerializer& serializer) override;

	void setTransform(const Transform& transform) override;

	/*! Null when a child does not become a rigid entity, when a constraint names a child past the
	 * last one, or when a joint cannot be made.
	 */
	Ref<ArticulatedEntity> createEntity(world::IEntityBuilder* builder, PhysicsManager* physicsManager) const;

	const RefArray<RigidEntityData>& getEntityData() const { return m_entityData; }
	RefArray<RigidEntityData>& getEntityData() { return m_entityData; }

	const std::vector<Constraint>& getConstraints() const { return m_constraints; }
	std::vector<Constraint>& getConstraints() { return m_constraints; }

private:
	RefArray<RigidEntityData> m_entityData;
	std::vector<Constraint> m_constraints;
};

}
