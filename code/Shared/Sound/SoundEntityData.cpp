/*
 * Stores which sound to play and makes the entity that plays it, placed at the description's
 * transform.
 */
#include "Resource/IResourceManager.h"
#include "Resource/Member.h"
#include "Shared/Sound/SoundEntity.h"
#include "Shared/Sound/SoundEntityData.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"game.SoundEntityData", 0, SoundEntityData, world::SpatialEntityData)

bool SoundEntityData::serialize(ISerializer& s)
{
	if (!world::SpatialEntityData::serialize(s))
		return false;
	return s >> resource::Member<sound::Sound>(L"sound", m_sound);
}

Ref<SoundEntity> SoundEntityData::createEntity(resource::IResourceManager* resourceManager, sound::SoundSystem* soundSystem,
	sound::SurroundEnvironment* surroundEnvironment) const
{
	// This method is const, so a copy of the reference is bound and the description's own stays as
	// it was.
	resource::ResourceRef<sound::Sound> soundRef = m_sound;
	if (!resourceManager || !resourceManager->bind(soundRef))
		return nullptr;
	Ref<SoundEntity> entity = new SoundEntity(soundSystem, surroundEnvironment, soundRef);
	// The constructor takes no place, so it is set here, before the entity's first update.
	entity->setTransform(m_transform);
	return entity;
}

}
