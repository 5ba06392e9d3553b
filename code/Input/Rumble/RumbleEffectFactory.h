#pragma once

#include "Core/Ref.h"
#include "Resource/IResourceFactory.h"

namespace korvane::db
{
class Database;
}

namespace korvane::input
{

//! Rumble effects from the asset database, one shared effect per GUID.
class RumbleEffectFactory : public resource::IResourceFactory
{
	KORVANE_RTTI_CLASS;

public:
	explicit RumbleEffectFactory(db::Database* database);

	~RumbleEffectFactory() override;

	TypeSet getResourceTypes() const override;

	bool isCacheable() const override;

	Ref<Object> create(resource::IResourceManager* resourceManager, const TypeInfo& resourceType, const Guid& guid) const override;

private:
	Ref<db::Database> m_database;
};

}
