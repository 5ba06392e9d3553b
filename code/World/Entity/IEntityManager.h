#pragma once

#include <cstdint>
#include <string>
#include "Core/Object.h"
#include "Core/RefArray.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::world
{

class Entity;

//! The directory of a scene's named entities; it only holds references.
class IEntityManager : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Registers without looking for an earlier registration of the entity.
	virtual void insertEntity(const std::wstring& name, Entity* entity) = 0;

	//! Registers an entity once, under the first name it is added with.
	virtual void addEntity(const std::wstring& name, Entity* entity) = 0;

	virtual void removeEntity(Entity* entity) = 0;

	//! Appends the entities of `type` and its derived types; answers the output's size.
	virtual int32_t getEntitiesOf(const TypeInfo& type, RefArray<Entity>& outEntities) const = 0;

	//! Entities of exactly `type`.
	virtual int32_t getEntityCount(const TypeInfo& type) const = 0;

	//! The first entity of exactly `type` registered under `name`, or null.
	virtual Ref<Entity> getEntity(const TypeInfo& type, const std::wstring& name) const = 0;

	//! The entity of exactly `type` at that position, or null.
	virtual Ref<Entity> getEntity(const TypeInfo& type, uint32_t index) const = 0;
};

}
