#include "Database/Database.h"
#include "Input/Rumble/RumbleEffect.h"
#include "Input/Rumble/RumbleEffectFactory.h"

namespace korvane::input
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.input.RumbleEffectFactory", RumbleEffectFactory, resource::IResourceFactory)

RumbleEffectFactory::RumbleEffectFactory(db::Database* database)
	: m_database(database)
{
}

RumbleEffectFactory::~RumbleEffectFactory() = default;

RumbleEffectFactory::TypeSet RumbleEffectFactory::getResourceTypes() const
{
	return { &RumbleEffect::getClassTypeInfo() };
}

bool RumbleEffectFactory::isCacheable() const
{
	return true;
}

Ref<Object> RumbleEffectFactory::create(resource::IResourceManager* resourceManager, const TypeInfo& resourceType, const Guid& guid) const
{
	if (!m_database)
		return nullptr;
	return m_database->getObjectReadOnly<RumbleEffect>(guid);
}

}
