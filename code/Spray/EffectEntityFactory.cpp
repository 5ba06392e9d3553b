/*
 * Connects effect descriptions to the entities built from them: getEntityTypes announces the one
 * description type, and createEntity casts to it and lets the description do the work with the
 * resource manager kept since construction.
 */
#include "Resource/IResourceManager.h"
#include "Spray/EffectEntity.h"
#include "Spray/EffectEntityData.h"
#include "Spray/EffectEntityFactory.h"

namespace korvane::spray
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.spray.EffectEntityFactory", EffectEntityFactory, world::IEntityFactory)

EffectEntityFactory::EffectEntityFactory(resource::IResourceManager* resourceManager)
:	m_resourceManager(resourceManager)
{
	// Descriptions are read by type name only; keep their record linked.
	forceLinkType(EffectEntityData::getClassTypeInfo());
}

EffectEntityFactory::~EffectEntityFactory() = default;

world::IEntityFactory::TypeSet EffectEntityFactory::getEntityTypes() const
{
	return { &EffectEntityData::getClassTypeInfo() };
}

Ref<world::Entity> EffectEntityFactory::createEntity(world::IEntityBuilder*, const world::EntityData& entityData) const
{
	// A description of another type gives null, as does one whose effect cannot be bound.
	const auto* effectEntityData = checkedCast<EffectEntityData>(&entityData);
	if (!effectEntityData)
		return nullptr;
	return effectEntityData->createEntity(m_resourceManager);
}

}
