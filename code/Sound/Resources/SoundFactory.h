#pragma once

#include "Core/Ref.h"
#include "Resource/IResourceFactory.h"

namespace korvane::db
{
class Database;
}

namespace korvane::sound
{

class SoundSystem;

//! Makes playable sounds from sound assets (static, stream and bank resources); one per GUID.
class SoundFactory : public resource::IResourceFactory
{
	KORVANE_RTTI_CLASS;

public:
	SoundFactory(db::Database* database, SoundSystem* soundSystem);

	~SoundFactory() override;

	TypeSet getResourceTypes() const override;

	bool isCacheable() const override;

	Ref<Object> create(resource::IResourceManager* resourceManager, const TypeInfo& resourceType, const Guid& guid) const override;

private:
	Ref<db::Database> m_database;
	Ref<SoundSystem> m_soundSystem;
};

}
