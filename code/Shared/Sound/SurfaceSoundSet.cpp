/*
 * Keeps a pair of sounds for each surface name and plays them on a single channel placed at the
 * transform it is given. Callers register surfaces with add(), then store the wanted surface and
 * the playing flag through the setters. Nothing is heard until play() runs: it takes the channel,
 * compares the requested surface with the current one, starts or stops sounds and moves the
 * volume.
 */
#include "Shared/GameContext.h"
#include "Shared/Sound/SoundGroup.h"
#include "Shared/Sound/SurfaceSoundSet.h"
#include "Sound/Sound.h"
#include "Sound/SoundChannel.h"
#include "Sound/SoundSystem.h"
#include "Sound/SurroundFilter.h"

namespace game
{

using namespace korvane;

SurfaceSoundSet::SurfaceSoundSet() = default;

SurfaceSoundSet::~SurfaceSoundSet()
{
	if (m_channel)
		m_channel->stop();
}

int32_t SurfaceSoundSet::indexOf(const std::wstring& surface) const
{
	for (size_t i = 0; i < m_entries.size(); ++i)
	{
		if (m_entries[i].surface == surface)
			return int32_t(i);
	}
	return -1;
}

void SurfaceSoundSet::add(const std::wstring& surface, sound::Sound* first, sound::Sound* second)
{
	if (indexOf(surface) >= 0)
		return;
	m_entries.push_back(Entry{ surface, first, second });
}

void SurfaceSoundSet::clear()
{
	if (m_channel)
		m_channel->stop();
	m_entries.clear();
}

void SurfaceSoundSet::play(float deltaTime, GameContext* context, const Transform& transform, bool paused)
{
	sound::SoundSystem* soundSystem = context ? context->getSoundSystem() : nullptr;
	if (!soundSystem)
		return;

	// -1 means that no index has been taken yet. An index out of range is kept as well, so later
	// steps do not draw another one from the counter.
	if (m_channelIndex == -1)
	{
		m_channelIndex = context->takeSoundChannelIndex();
		// The index comes from a counter; one past the configured channels gives no channel.
		if (m_channelIndex >= 0 && uint32_t(m_channelIndex) < soundSystem->getChannelCount())
		{
			m_channel = soundSystem->getChannel(uint32_t(m_channelIndex));
			if (m_channel)
				m_channel->setExclusive();
		}
	}
	if (!m_channel)
		return;

	if (m_playing)
	{
		const int32_t requested = indexOf(m_requestedSurface);
		if (!m_requestedSurface.empty() && m_requestedSurface != m_currentSurface && requested >= 0)
		{
			m_currentSurface = m_requestedSurface;
			const Entry& entry = m_entries[size_t(requested)];
			// A channel still sounding gets the first sound, a silent one the second. If that
			// second sound is null, the test further down starts the first instead.
			sound::Sound* next = m_channel->isPlaying() ? entry.first : entry.second;
			// A surface without sounds plays nothing, and asks the sound system for nothing.
			if (next)
			{
				if (Ref<sound::SoundChannel> channel = soundSystem->playOnChannel(uint32_t(m_channelIndex), next, 2))
					m_channel = channel;
			}
		}
		if (!m_channel->isPlaying() && requested >= 0 && m_entries[size_t(requested)].first)
			soundSystem->playOnChannel(uint32_t(m_channelIndex), m_entries[size_t(requested)].first, 2);
		if (sound::SurroundFilter* filter = surroundFilterOf(m_channel, context))
			filter->setSpeakerPosition(transform.getTranslation().asPoint());
	}
	else if (m_channel->isPlaying())
		m_channel->stop();

	// The volume moves on even while nothing sounds, so a sound begun later joins at the level
	// reached by then.
	if (paused)
		m_volume.fadeOut();
	else
		m_volume.fadeTo(context->getTemporaryVolumeFadeTime(), Fade::wantedVolume(context));
	m_volume.step(deltaTime);
	m_volume.applyTo(m_channel, context);
}

}
