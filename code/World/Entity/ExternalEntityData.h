#pragma once

#include "Core/Guid.h"
#include "World/Entity/EntityData.h"

namespace korvane::world
{

//! Refers to a database instance whose object is the real description.
class ExternalEntityData : public EntityData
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
