/*
 * Connects path entity descriptions to the entity builder. The factory names the one description
 * type it handles, and creation passes the builder on so that the description can build its inner
 * entity too.
 */
#include "Animation/Path/PathEntity.h"
#include "Animation/Path/PathEntityData.h"
#include "Animation/Path/PathEntityFactory.h"

namespace korvane::animation
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.animation.PathEntityFactory", PathEntityFactory, world::IEntityFactory)

PathEntityFactory::PathEntityFactory()
{
	// Descriptions are read by type name only; keep the record linked.
	forceLinkType(PathEntityData::getClassTypeInfo());
}

world::IEntityFactory::TypeSet PathEntityFactory::getEntityTypes() const
{
	return { &PathEntityData::getClassTypeInfo() };
}

Ref<world::Entity> PathEntityFactory::createEntity(world::IEntityBuilder* builder, const world::EntityData& entityData) const
{
	// A description of another type fails the cast and gives null instead of an entity.
	const auto* data = checkedCast<PathEntityData>(&entityData);
	if (!data)
		return nullptr;
	return data->createEntity(builder);
}

}
