#pragma once

#include "Core/Ref.h"
#include "Resource/ResourceRef.h"
#include "Sound/Sound.h"
#include "World/Entity/SpatialEntityData.h"

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::sound
{
class SoundSystem;
class SurroundEnvironment;
}

namespace game
{

class SoundEntity;

//! A sound kept playing at the description's place.
class SoundEntityData : public korvane::world::SpatialEntityData
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(korvane::ISerializer& s) override;

	//! The sound entity at the description's transform; null when the sound cannot be bound.
	korvane::Ref<SoundEntity> createEntity(korvane::resource::IResourceManager* resourceManager, korvane::sound::SoundSystem* soundSystem,
		korvane::sound::SurroundEnvironment* surroundEnvironment) const;

	korvane::resource::ResourceRef<korvane::sound::Sound> m_sound;
};

}
