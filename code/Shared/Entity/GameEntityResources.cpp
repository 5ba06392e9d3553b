/*
 * Keeps three tables of resources by name, which are serialized according to the version, bound
 * together and then searched by name. The lookups share one helper that checks the entry as well
 * as the name, so bind belongs between loading and the first lookup.
 */
#include "Core/Serialization/MapMember.h"
#include "Resource/IResourceManager.h"
#include "Resource/Member.h"
#include "Shared/Entity/GameEntityResources.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"game.GameEntityResources", 2, GameEntityResources, ISerializable)

namespace
{

template <typename T>
using ResourceMapMember = MapMember<std::wstring, resource::ResourceRef<T>, Member<std::wstring>, resource::Member<T>>;

template <typename T>
resource::ResourceRef<T> findLoaded(std::map<std::wstring, resource::ResourceRef<T>>& table, const std::wstring& name)
{
	auto it = table.find(name);
	// The end test has to come first, since validate is reached through the iterator.
	if (it == table.end() || !it->second.validate())
		return resource::ResourceRef<T>();
	return it->second;
}

}

bool GameEntityResources::serialize(ISerializer& s)
{
	// Version 0 holds a single table, the sounds, under its own key; effects and rumbles are left
	// as they are.
	if (s.getVersion() < 1)
		return s >> ResourceMapMember<sound::Sound>(L"resources", m_sounds);
	if (!(s >> ResourceMapMember<sound::Sound>(L"soundResources", m_sounds)))
		return false;
	if (!(s >> ResourceMapMember<spray::Effect>(L"effectResources", m_effects)))
		return false;
	if (s.getVersion() >= 2)
		return s >> ResourceMapMember<input::RumbleEffect>(L"rumbleResources", m_rumbles);
	return true;
}

bool GameEntityResources::bind(resource::IResourceManager* resourceManager)
{
	// Entries are taken by reference, so the binding lands in the table and not in a copy.
	for (auto& sound : m_sounds)
		resourceManager->bind(sound.second);
	for (auto& effect : m_effects)
		resourceManager->bind(effect.second);
	for (auto& rumble : m_rumbles)
		resourceManager->bind(rumble.second);
	return true;
}

resource::ResourceRef<sound::Sound> GameEntityResources::findSound(const std::wstring& name)
{
	return findLoaded(m_sounds, name);
}

resource::ResourceRef<spray::Effect> GameEntityResources::findEffect(const std::wstring& name)
{
	return findLoaded(m_effects, name);
}

resource::ResourceRef<input::RumbleEffect> GameEntityResources::findRumble(const std::wstring& name)
{
	return findLoaded(m_rumbles, name);
}

}
