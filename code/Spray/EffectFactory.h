#pragma once

#include "Core/Ref.h"
#include "Resource/IResourceFactory.h"

namespace korvane::db
{
class Database;
}

namespace korvane::spray
{

//! Reads effects (bound once, then shared) and point sets from the asset database.
class EffectFactory : public resource::IResourceFactory
{
	KORVANE_RTTI_CLASS;

public:
	explicit EffectFactory(db::Database* database);

	~EffectFactory() override;

	//! Exactly korvane.spray.Effect and korvane.spray.PointSet.
	TypeSet getResourceTypes() const override;

	bool isCacheable() const override;

	/*! An effect is returned bound, also when its binding failed (the failure shows later as
	 * layers without instance or emitters that draw nothing). Null with an error line when the
	 * instance is missing or its object cannot be read as the type asked for.
	 */
	Ref<Object> create(resource::IResourceManager* resourceManager, const TypeInfo& productType, const Guid& guid) const override;

private:
	Ref<db::Database> m_database;
};

}
