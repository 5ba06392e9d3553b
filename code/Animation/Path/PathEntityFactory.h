#pragma once

#include "World/Entity/IEntityFactory.h"

namespace korvane::animation
{

//! Lets path entity descriptions build their entities, and their inner entities, with the builder.
class PathEntityFactory : public world::IEntityFactory
{
	KORVANE_RTTI_CLASS;

public:
	PathEntityFactory();

	TypeSet getEntityTypes() const override;

	Ref<world::Entity> createEntity(world::IEntityBuilder* builder, const world::EntityData& entityData) const override;
};

}
