/*
 * Serves state graphs, animations, skeletons and poses as resources by fetching the stored object
 * by its id. The object is handed out as the database returns it, with no conversion step.
 */
#include "Animation/Animation.h"
#include "Animation/AnimationFactory.h"
#include "Animation/Graph/StateGraph.h"
#include "Animation/Pose.h"
#include "Animation/Skeleton.h"
#include "Database/Database.h"

namespace korvane::animation
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.animation.AnimationFactory", AnimationFactory, resource::IResourceFactory)

AnimationFactory::AnimationFactory(db::Database* database)
:	m_database(database)
{
}

AnimationFactory::~AnimationFactory() = default;

resource::IResourceFactory::TypeSet AnimationFactory::getResourceTypes() const
{
	return {
		&StateGraph::getClassTypeInfo(),
		&Animation::getClassTypeInfo(),
		&Skeleton::getClassTypeInfo(),
		&Pose::getClassTypeInfo()
	};
}

bool AnimationFactory::isCacheable() const
{
	return true;
}

Ref<Object> AnimationFactory::create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const
{
	// Without a database each request ends in null. The requested type is not compared with what
	// the id yields.
	if (!m_database)
		return nullptr;
	return m_database->getObjectReadOnly(guid);
}

}
