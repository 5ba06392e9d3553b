#pragma once

#include "Animation/Path/TimeMode.h"
#include "Core/Math/TransformPath.h"
#include "Core/Ref.h"
#include "World/Entity/SpatialEntityData.h"

namespace korvane::world
{
class IEntityBuilder;
}

namespace korvane::animation
{

class PathEntity;

//! A path, how its time runs, and the description of the entity carried along it.
class PathEntityData : public world::SpatialEntityData
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	/*! A path entity around the entity built from the inner description; a path entity is made
	 * even when that gives no spatial entity.
	 */
	Ref<PathEntity> createEntity(world::IEntityBuilder* builder) const;

	TransformPath& getPath() { return m_path; }
	const TransformPath& getPath() const { return m_path; }

	TimeMode getTimeMode() const { return m_timeMode; }
	void setTimeMode(TimeMode timeMode) { m_timeMode = timeMode; }

	world::SpatialEntityData* getEntityData() const { return m_entityData; }
	void setEntityData(world::SpatialEntityData* entityData) { m_entityData = entityData; }

private:
	TransformPath m_path;
	TimeMode m_timeMode = TmManual;
	Ref<world::SpatialEntityData> m_entityData;
};

}
