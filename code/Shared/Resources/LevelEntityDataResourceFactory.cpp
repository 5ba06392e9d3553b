/*
 * Answers resource requests for level entity data by looking the GUID up in the database, building
 * nothing itself.
 */
#include "Database/Database.h"
#include "Shared/Level/LevelEntityData.h"
#include "Shared/Resources/LevelEntityDataResourceFactory.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.LevelEntityDataResourceFactory", LevelEntityDataResourceFactory, resource::IResourceFactory)

LevelEntityDataResourceFactory::LevelEntityDataResourceFactory(db::Database* database)
:	m_database(database)
{
}

LevelEntityDataResourceFactory::~LevelEntityDataResourceFactory() = default;

LevelEntityDataResourceFactory::TypeSet LevelEntityDataResourceFactory::getResourceTypes() const
{
	// The one type served, which is why create can ignore the type it is asked for.
	return { &LevelEntityData::getClassTypeInfo() };
}

bool LevelEntityDataResourceFactory::isCacheable() const
{
	return true;
}

Ref<Object> LevelEntityDataResourceFactory::create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const
{
	if (!m_database)
		return nullptr;
	// The object comes back read-only because it may be shared between users, which also suits
	// caching.
	return m_database->getObjectReadOnly<LevelEntityData>(guid);
}

}
