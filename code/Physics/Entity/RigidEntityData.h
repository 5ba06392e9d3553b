#pragma once

#include "Core/Ref.h"
#include "World/Entity/SpatialEntityData.h"

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::world
{
class IEntityBuilder;
}

namespace korvane::physics
{

class BodyDesc;
class PhysicsManager;
class RigidEntity;

//! A body and, optionally, the description of a child entity that follows it.
class RigidEntityData : public world::SpatialEntityData
{
	KORVANE_RTTI_CLASS;

public:
	RigidEntityData();

	~RigidEntityData() override;

	bool serialize(ISerializer& serializer) override;

	//! Null without a body description, or when the shape, the body or the child cannot be made.
	Ref<RigidEntity> createEntity(world::IEntityBuilder* builder, resource::IResourceManager* resourceManager, PhysicsManager* physicsManager) const;

	const Ref<BodyDesc>& getBodyDesc() const { return m_bodyDesc; }
	void setBodyDesc(BodyDesc* bodyDesc);

	const Ref<world::SpatialEntityData>& getEntityData() const { return m_entityData; }
	void setEntityData(world::SpatialEntityData* entityData);

private:
	Ref<BodyDesc> m_bodyDesc;
	Ref<world::SpatialEntityData> m_entityData;
};

}
