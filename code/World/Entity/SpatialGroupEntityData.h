#pragma once

#include "Core/RefArray.h"
#include "World/Entity/SpatialEntityData.h"

namespace korvane::world
{

class SpatialGroupEntityData : public SpatialEntityData
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	//! Moves every child description along, keeping its placement relative to the group.
	void setTransform(const Transform& transform) override;

	RefArray<SpatialEntityData>& getEntityData() { return m_entityData; }

	const RefArray<SpatialEntityData>& getEntityData() const { return m_entityData; }

private:
	RefArray<SpatialEntityData> m_entityData;
	bool m_moving = false;
};

}
