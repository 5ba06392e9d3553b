/*
 * Turns a GUID into an effect or a point set read from the asset database. Both types take one
 * path: the request is checked, the instance is looked up, and its object is read and cast to the
 * type asked for. They part at the end, where an effect is bound to the resource manager and a
 * point set is returned as read.
 */
#include "Core/Log/Log.h"
#include "Database/Database.h"
#include "Database/Instance.h"
#include "Spray/Effect.h"
#include "Spray/EffectFactory.h"
#include "Spray/PointSet.h"

namespace korvane::spray
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.spray.EffectFactory", EffectFactory, resource::IResourceFactory)

EffectFactory::EffectFactory(db::Database* database)
:	m_database(database)
{
}

EffectFactory::~EffectFactory() = default;

resource::IResourceFactory::TypeSet EffectFactory::getResourceTypes() const
{
	return { &Effect::getClassTypeInfo(), &PointSet::getClassTypeInfo() };
}

bool EffectFactory::isCacheable() const
{
	return true;
}

Ref<Object> EffectFactory::create(resource::IResourceManager* resourceManager, const TypeInfo& productType, const Guid& guid) const
{
	const bool effect = &productType == &Effect::getClassTypeInfo();
	// A null database or a foreign type gives null without an error line, unlike the failures
	// below.
	if (!m_database || (!effect && &productType != &PointSet::getClassTypeInfo()))
		return nullptr;

	if (!m_database->getInstance(guid))
	{
		log::error << L"Effect factory failed; no such instance" << Endl;
		return nullptr;
	}

	Ref<ISerializable> object = m_database->getObjectReadOnly(guid);
	if (effect)
	{
		Ref<Effect> read = checkedCast<Effect>(object);
		if (!read)
		{
			log::error << L"Effect factory failed; unable to read effect " << guid.format() << Endl;
			return nullptr;
		}
		read->bind(resourceManager);
		return read;
	}

	Ref<PointSet> read = checkedCast<PointSet>(object);
	if (!read)
		log::error << L"Effect factory failed; unable to read point set " << guid.format() << Endl;
	return read;
}

}
