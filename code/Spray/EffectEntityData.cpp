/*
 * Reads the effect reference after the base class's data and turns the description into an entity
 * whose effect is already bound.
 */
#include "Resource/IResourceManager.h"
#include "Resource/Member.h"
#include "Spray/EffectEntity.h"
#include "Spray/EffectEntityData.h"

namespace korvane::spray
{

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.spray.EffectEntityData", 0, EffectEntityData, world::SpatialEntityData)

bool EffectEntityData::serialize(ISerializer& serializer)
{
	if (!world::SpatialEntityData::serialize(serializer))
		return false;
	return serializer >> resource::Member<Effect>(L"effect", m_effect);
}

Ref<EffectEntity> EffectEntityData::createEntity(resource::IResourceManager* resourceManager) const
{
	// This method is const and binding works on the handle itself, so a copy is bound and given to
	// the entity.
	resource::ResourceRef<Effect> effect = m_effect;
	if (!resourceManager || !resourceManager->bind(effect) || !effect.validate())
		return nullptr;
	return new EffectEntity(m_transform, resourceManager, effect);
}

}
