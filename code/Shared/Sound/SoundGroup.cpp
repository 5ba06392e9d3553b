/*
 * Plays one sound for many emitters on a single reserved channel, heard from the nearest emitter
 * that counts. Each update takes the channel if none is held, picks the emitter by distance and
 * facing, then starts, continues or reverses a fade and gives the result to the channel. The
 * emitter and directional lists run in parallel, so an index means the same emitter in both.
 */
#include <limits>
#include "Shared/GameContext.h"
#include "Shared/Sound/SoundGroup.h"
#include "Sound/Sound.h"
#include "Sound/SoundChannel.h"
#include "Sound/SoundSystem.h"
#include "Sound/SurroundFilter.h"
#include "World/Entity/SpatialEntity.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.SoundGroup", SoundGroup, Object)

sound::SurroundFilter* surroundFilterOf(sound::SoundChannel* channel, GameContext* context)
{
	// The channel's own surround filter is reused, so a new one is made only when it has none or
	// one of another kind.
	if (sound::SurroundFilter* filter = dynamic_cast<sound::SurroundFilter*>(channel->getFilter()))
		return filter;
	sound::SurroundEnvironment* environment = context->getSurroundEnvironment();
	if (!environment)
		return nullptr;
	Ref<sound::SurroundFilter> filter = new sound::SurroundFilter(environment);
	channel->setFilter(filter);
	return filter;
}

SoundGroup::SoundGroup(sound::Sound* sound, int32_t channelIndex, float maxDistance)
:	m_sound(sound)
,	m_channelIndex(channelIndex)
,	m_maxDistance(maxDistance)
{
}

SoundGroup::~SoundGroup()
{
	releaseSound();
}

void SoundGroup::addEmitter(const Transform& transform, bool directional)
{
	m_emitters.push_back(transform);
	m_directional.push_back(directional);
}

void SoundGroup::removeEmitter(const Vector4& position)
{
	for (uint32_t i = 0; i < m_emitters.size(); ++i)
	{
		// Positions match when less than 0.001 apart, as the squared distance is compared with
		// 0.000001. Only the first match is removed, so two emitters at one place need two calls.
		const Vector4 offset = (m_emitters[i].getTranslation() - position).asDirection();
		if (dot3(offset, offset) >= 0.000001f)
			continue;
		AlignedArray<Transform> kept;
		for (uint32_t j = 0; j < m_emitters.size(); ++j)
		{
			if (j != i)
				kept.push_back(m_emitters[j]);
		}
		m_emitters = std::move(kept);
		m_directional.erase(m_directional.begin() + i);
		break;
	}
	// With no emitters update returns early and could not fade the sound out, so it is stopped
	// here. A later emitter makes update play it again.
	if (m_emitters.size() == 0 && m_channel)
	{
		m_channel->stop();
		m_channel = nullptr;
	}
}

void SoundGroup::update(float deltaTime, GameContext* context, world::SpatialEntity* listener, bool mute)
{
	sound::SoundSystem* soundSystem = context ? context->getSoundSystem() : nullptr;
	if (!listener || !m_sound || m_emitters.size() == 0 || !soundSystem)
		return;

	if (!m_channel)
	{
		// The index comes from a counter; one past the configured channels stays silent.
		if (m_channelIndex < 0 || uint32_t(m_channelIndex) >= soundSystem->getChannelCount())
			return;
		if (Ref<sound::SoundChannel> reserved = soundSystem->getChannel(uint32_t(m_channelIndex)))
			reserved->setExclusive();
		m_channel = soundSystem->playOnChannel(uint32_t(m_channelIndex), m_sound, 2);
		if (!m_channel)
			return;
	}

	Transform listenerTransform;
	listener->getTransform(listenerTransform);
	const Vector4 p = listenerTransform.getTranslation().asDirection();
	float best = std::numeric_limits<float>::max();
	m_nearest = 0;
	for (uint32_t i = 0; i < m_emitters.size(); ++i)
	{
		const Vector4 offset = p - m_emitters[i].getTranslation().asDirection();
		const float d2 = dot3(offset, offset);
		if (!(d2 < best))
			continue;
		// A directional emitter counts only on the side its local up axis points to. Unrotated at
		// the origin, it is heard from (0, 2, 0) but not from (0, -2, 0).
		if (m_directional[i] && !(dot3(normalize3(offset), m_emitters[i].rotate(Vector4(0.0f, 1.0f, 0.0f, 0.0f))) > 0.0f))
			continue;
		best = d2;
		m_nearest = i;
	}

	// When no emitter counted, best is still the largest float, so the sound fades out just as it
	// does beyond the maximum distance, which is squared to match.
	if (mute || best > m_maxDistance * m_maxDistance)
		m_volume.fadeOut();
	else
	{
		// The speaker moves only while the sound is wanted; during a fade out it stays at the last
		// emitter heard.
		if (sound::SurroundFilter* filter = surroundFilterOf(m_channel, context))
			filter->setSpeakerPosition(m_emitters[m_nearest].getTranslation().asPoint());
		m_volume.fadeTo(context->getTemporaryVolumeFadeTime(), Fade::wantedVolume(context));
	}

	m_volume.step(deltaTime);
	m_volume.applyTo(m_channel, context);
}

void SoundGroup::releaseSound()
{
	if (m_channel)
	{
		m_channel->stop();
		m_channel = nullptr;
	}
	// Dropping the sound makes later updates return early, so the group stays silent from here on.
	m_sound = nullptr;
}

}
