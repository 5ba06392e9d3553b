/*
 * Serves post-processing settings to the resource system by looking up the requested GUID in the
 * database it was given.
 */
#include "Database/Database.h"
#include "World/PostProcess/PostProcessFactory.h"
#include "World/PostProcess/PostProcessSettings.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.PostProcessFactory", PostProcessFactory, resource::IResourceFactory)

PostProcessFactory::PostProcessFactory(db::Database* database)
:	m_database(database)
{
}

PostProcessFactory::~PostProcessFactory() = default;

PostProcessFactory::TypeSet PostProcessFactory::getResourceTypes() const
{
	return { &PostProcessSettings::getClassTypeInfo() };
}

bool PostProcessFactory::isCacheable() const
{
	// The settings can be shared because what changes during a run is kept in step instances.
	return true;
}

Ref<Object> PostProcessFactory::create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const
{
	// Without a database every request yields null.
	if (!m_database)
		return nullptr;
	return m_database->getObjectReadOnly<PostProcessSettings>(guid);
}

}
