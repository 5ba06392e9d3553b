/*
 * Turns a GUID into a playable sound: the database finds the instance, the instance yields its
 * resource object, and that object builds the sound from the same instance. A step that comes up
 * empty ends in null.
 */
#include "Database/Database.h"
#include "Database/Instance.h"
#include "Sound/Resources/ISoundResource.h"
#include "Sound/Resources/SoundFactory.h"
#include "Sound/Sound.h"
#include "Sound/SoundSystem.h"

namespace korvane::sound
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.sound.SoundFactory", SoundFactory, resource::IResourceFactory)

SoundFactory::SoundFactory(db::Database* database, SoundSystem* soundSystem)
	: m_database(database)
	, m_soundSystem(soundSystem)
{
}

SoundFactory::~SoundFactory() = default;

SoundFactory::TypeSet SoundFactory::getResourceTypes() const
{
	return { &Sound::getClassTypeInfo() };
}

bool SoundFactory::isCacheable() const
{
	return true;
}

Ref<Object> SoundFactory::create(resource::IResourceManager* resourceManager, const TypeInfo& resourceType, const Guid& guid) const
{
	if (!m_database)
		return nullptr;
	Ref<db::Instance> instance = m_database->getInstance(guid);
	if (!instance)
		return nullptr;
	// The stored object decides the kind of sound, so another kind needs its own ISoundResource
	// and no change here.
	Ref<ISoundResource> resource = checkedCast<ISoundResource>(instance->getObject());
	if (!resource)
		return nullptr;
	return resource->createSound(resourceManager, instance);
}

}
