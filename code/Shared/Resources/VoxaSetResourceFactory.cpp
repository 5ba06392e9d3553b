/*
 * Answers resource requests for block sets by passing the GUID on to the database it was
 * constructed with.
 */
#include "Database/Database.h"
#include "Shared/Level/VoxaSet.h"
#include "Shared/Resources/VoxaSetResourceFactory.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.VoxaSetResourceFactory", VoxaSetResourceFactory, resource::IResourceFactory)

VoxaSetResourceFactory::VoxaSetResourceFactory(db::Database* database)
:	m_database(database)
{
}

VoxaSetResourceFactory::~VoxaSetResourceFactory() = default;

VoxaSetResourceFactory::TypeSet VoxaSetResourceFactory::getResourceTypes() const
{
	return { &VoxaSet::getClassTypeInfo() };
}

bool VoxaSetResourceFactory::isCacheable() const
{
	// Caching fits because create returns a read-only object that depends on the GUID alone.
	return true;
}

Ref<Object> VoxaSetResourceFactory::create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const
{
	// The constructor accepts a null database; each request then gives null.
	if (!m_database)
		return nullptr;
	return m_database->getObjectReadOnly<VoxaSet>(guid);
}

}
