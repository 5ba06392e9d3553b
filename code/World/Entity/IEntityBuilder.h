#pragma once

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::world
{

class Entity;
class EntityData;
class IEntityFactory;
class IEntityManager;

//! Turns descriptions into entities through the registered factories, one build at a time.
class IEntityBuilder : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual void addFactory(IEntityFactory* entityFactory) = 0;

	virtual void removeFactory(IEntityFactory* entityFactory) = 0;

	//! Starts a build; every entity built is registered with the manager when there is one.
	virtual void begin(IEntityManager* entityManager) = 0;

	//! The entity built from the description, or null.
	virtual Ref<Entity> create(const EntityData* entityData) = 0;

	//! The entity built from that description in the current build, or null.
	virtual Ref<Entity> get(const EntityData* entityData) const = 0;

	virtual void end() = 0;
};

}
