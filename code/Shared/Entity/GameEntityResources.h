#pragma once

#include <map>
#include <string>
#include "Core/Serialization/ISerializable.h"
#include "Input/Rumble/RumbleEffect.h"
#include "Resource/ResourceRef.h"
#include "Sound/Sound.h"
#include "Spray/Effect.h"

namespace korvane::resource
{
class IResourceManager;
}

namespace game
{

//! The sounds, particle effects and rumble effects of a game entity by name.
class GameEntityResources : public korvane::ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(korvane::ISerializer& s) override;

	//! Binds every sound, then every effect, then every rumble; one that cannot be bound stays unbound. True.
	bool bind(korvane::resource::IResourceManager* resourceManager);

	//! A copy of the reference when the name is present and its resource is loaded, else an empty one.
	korvane::resource::ResourceRef<korvane::sound::Sound> findSound(const std::wstring& name);

	korvane::resource::ResourceRef<korvane::spray::Effect> findEffect(const std::wstring& name);

	korvane::resource::ResourceRef<korvane::input::RumbleEffect> findRumble(const std::wstring& name);

	std::map<std::wstring, korvane::resource::ResourceRef<korvane::sound::Sound>> m_sounds;
	std::map<std::wstring, korvane::resource::ResourceRef<korvane::spray::Effect>> m_effects;
	std::map<std::wstring, korvane::resource::ResourceRef<korvane::input::RumbleEffect>> m_rumbles;
};

}
