/*
 * Declares the description of a group, which holds its child descriptions in order; the non-const
 * getter lets callers edit that list in place.
 */
#pragma once

#include "Core/RefArray.h"
#include "World/Entity/EntityData.h"

namespace korvane::world
{

class GroupEntityData : public EntityData
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	RefArray<EntityData>& getEntityData() { return m_entityData; }

	const RefArray<EntityData>& getEntityData() const { return m_entityData; }

private:
	RefArray<EntityData> m_entityData;
};

}
