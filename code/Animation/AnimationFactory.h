#pragma once

#include "Core/Ref.h"
#include "Resource/IResourceFactory.h"

namespace korvane::db
{
class Database;
}

namespace korvane::animation
{

/*! Serves the animation module's resources (state graphs, clips, skeletons and poses): each is
 * the database's shared read-only object of the asset.
 */
class AnimationFactory : public resource::IResourceFactory
{
	KORVANE_RTTI_CLASS;

public:
	explicit AnimationFactory(db::Database* database);

	~AnimationFactory() override;

	TypeSet getResourceTypes() const override;

	bool isCacheable() const override;

	Ref<Object> create(resource::IResourceManager* resourceManager, const TypeInfo& productType, const Guid& guid) const override;

private:
	Ref<db::Database> m_database;
};

}
