#pragma once

#include <set>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::world
{

class Entity;
class EntityData;
class IEntityBuilder;

//! Builds entities from the description types it names; composite descriptions call back into the builder.
class IEntityFactory : public Object
{
	KORVANE_RTTI_CLASS;

public:
	using TypeSet = std::set<const TypeInfo*>;

	virtual TypeSet getEntityTypes() const = 0;

	//! The new entity, or null when it cannot build one.
	virtual Ref<Entity> createEntity(IEntityBuilder* builder, const EntityData& entityData) const = 0;
};

}
