#pragma once

#include <string>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::world
{

class EntityUpdate;

//! A live object of a world; made by entity factories, never by type name.
class Entity : public Object
{
	KORVANE_RTTI_CLASS;

public:
	using Object::addReference;

	//! Lets go of what the entity holds before it is released.
	virtual void destroy();

	virtual void update(const EntityUpdate* update) = 0;

	//! Attaches a named reference to another entity; game entities keep them for their scripts.
	virtual void addReference(const std::wstring& name, Entity* entity);
};

}
