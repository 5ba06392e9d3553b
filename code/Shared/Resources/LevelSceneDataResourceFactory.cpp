/*
 * Answers resource requests for level scenes with the database's object for the GUID, and keeps no
 * state beyond the database reference.
 */
#include "Database/Database.h"
#include "Shared/Level/LevelSceneData.h"
#include "Shared/Resources/LevelSceneDataResourceFactory.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.LevelSceneDataResourceFactory", LevelSceneDataResourceFactory, resource::IResourceFactory)

LevelSceneDataResourceFactory::LevelSceneDataResourceFactory(db::Database* database)
:	m_database(database)
{
}

LevelSceneDataResourceFactory::~LevelSceneDataResourceFactory() = default;

LevelSceneDataResourceFactory::TypeSet LevelSceneDataResourceFactory::getResourceTypes() const
{
	// create fetches this type whatever product type it is given, so a second type here would need
	// a choice there.
	return { &LevelSceneData::getClassTypeInfo() };
}

bool LevelSceneDataResourceFactory::isCacheable() const
{
	return true;
}

Ref<Object> LevelSceneDataResourceFactory::create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const
{
	// Without a database a request ends in null, the same result as an unknown GUID.
	if (!m_database)
		return nullptr;
	return m_database->getObjectReadOnly<LevelSceneData>(guid);
}

}
