#pragma once

#include "Core/RefArray.h"
#include "World/Entity/ChildEntities.h"
#include "World/Entity/SpatialEntity.h"

namespace korvane::world
{

//! A placed group whose children move with it.
class SpatialGroupEntity : public SpatialEntity
{
	KORVANE_RTTI_CLASS;

public:
	explicit SpatialGroupEntity(const Transform& transform);

	~SpatialGroupEntity() override;

	void addEntity(Entity* entity);

	void removeEntity(Entity* entity);

	const RefArray<Entity>& getEntities() const { return m_children.get(); }

	//! Direct children of `type` or a derived type only; answers the output's size.
	int32_t getEntitiesOf(const TypeInfo& type, RefArray<Entity>& outEntities) const;

	void destroy() override;

	void update(const EntityUpdate* update) override;

	//! Moves every placed child along, keeping its placement relative to the group.
	void setTransform(const Transform& transform) override;

	bool getTransform(Transform& outTransform) const override;

	Aabb getBoundingBox() const override;

private:
	Transform m_transform;
	ChildEntities m_children;
};

}
