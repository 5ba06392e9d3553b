/*
 * Keeps a sound sounding at one place by checking its channel on each update and playing again
 * when it has gone quiet. The filter belongs to the current channel, so both are replaced
 * together, and the position reaches the filter on every update.
 */
#include "Shared/Sound/SoundEntity.h"
#include "Sound/SoundChannel.h"
#include "Sound/SoundSystem.h"
#include "Sound/SurroundEnvironment.h"
#include "Sound/SurroundFilter.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.SoundEntity", SoundEntity, world::SpatialEntity)

SoundEntity::SoundEntity(sound::SoundSystem* soundSystem, sound::SurroundEnvironment* surroundEnvironment, const resource::ResourceRef<sound::Sound>& sound)
:	m_soundSystem(soundSystem)
,	m_surroundEnvironment(surroundEnvironment)
,	m_sound(sound)
{
}

SoundEntity::~SoundEntity()
{
	// In a destructor this runs the class's own destroy; the null check there makes a second call
	// harmless.
	destroy();
}

void SoundEntity::destroy()
{
	if (m_channel)
	{
		m_channel->stop();
		m_channel = nullptr;
	}
	m_filter = nullptr;
}

void SoundEntity::update(const world::EntityUpdate*)
{
	if (!m_sound.validate() || !m_soundSystem)
		return;

	// A channel that finished, or that another sound took over, plays the sound anew.
	if (!m_channel || !m_channel->isPlaying())
	{
		m_channel = m_soundSystem->play(m_sound.get(), 0, false);
		if (!m_channel)
			return;
		// Without a surround environment the filter is null, and null is what the channel is
		// given.
		m_filter = m_surroundEnvironment ? new sound::SurroundFilter(m_surroundEnvironment) : nullptr;
		m_channel->setFilter(m_filter);
	}
	// Done on every update, so a moved entity is heard from its new place without a restart.
	if (m_filter)
		m_filter->setSpeakerPosition(m_position);
}

void SoundEntity::setTransform(const Transform& transform)
{
	m_position = transform.getTranslation().asPoint();
}

bool SoundEntity::getTransform(Transform& outTransform) const
{
	outTransform = Transform(m_position.asDirection(), Quaternion::identity());
	return true;
}

Aabb SoundEntity::getBoundingBox() const
{
	const Vector4 extent(1.0f, 1.0f, 1.0f, 0.0f);
	return Aabb(m_position - extent, m_position + extent);
}

}
