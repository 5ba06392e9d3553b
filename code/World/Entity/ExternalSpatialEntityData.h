#pragma once

#include "Core/Guid.h"
#include "World/Entity/SpatialEntityData.h"

namespace korvane::world
{

//! Refers to a database instance holding a spatial description, placed by this one's transform.
class ExternalSpatialEntityData : public SpatialEntityData
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	Guid& getGuid() { return m_guid; }

	const Guid& getGuid() const { return m_guid; }

private:
	Guid m_guid;
};

}
