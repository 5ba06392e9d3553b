/*
 * Holds a reference to the sound's buffer and tells the resource system which asset class yields a
 * Sound.
 */
#include "Sound/Resources/ISoundResource.h"
#include "Sound/Sound.h"

namespace korvane::sound
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.sound.Sound", Sound, Object)

Sound::Sound(ISoundBuffer* buffer)
	: m_buffer(buffer)
{
}

}

namespace korvane::resource
{

const TypeInfo& AssetType<sound::Sound>::getTypeInfo()
{
	return sound::ISoundResource::getClassTypeInfo();
}

}
