#pragma once

#include <vector>
#include "Core/Guid.h"
#include "Core/Math/Transform.h"
#include "World/Entity/IEntityFactory.h"

namespace korvane::db
{
class Database;
}

namespace korvane::world
{

//! Builds the world module's own entity kinds; external descriptions are read from the database.
class WorldEntityFactory : public IEntityFactory
{
	KORVANE_RTTI_CLASS;

public:
	explicit WorldEntityFactory(db::Database* database);

	~WorldEntityFactory() override;

	TypeSet getEntityTypes() const override;

	Ref<Entity> createEntity(IEntityBuilder* builder, const EntityData& entityData) const override;

private:
	Ref<db::Database> m_database;
	// Instances being resolved, so that data whose external descriptions refer back fails at once.
	mutable std::vector<Guid> m_resolving;

	Ref<Entity> createExternal(IEntityBuilder* builder, const Guid& guid, const Transform* placement) const;
};

}
