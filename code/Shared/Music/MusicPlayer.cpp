/*
 * Mixes a pair of music tracks and an ambience onto three reserved sound channels, and plays menu
 * sounds on other channels. The fade calls and volume setters only change stored values; update
 * steps the fades and then writes filter and volume to the channels, so music and ambience follow
 * at the next update. Playback starts there too, once the sounds are current, and starts again
 * when a channel is found idle.
 */
#include "Shared/Music/MusicPlayer.h"

#include <algorithm>
#include <cmath>
#include "Framework/IAudioServer.h"
#include "Framework/IEnvironment.h"
#include "Framework/IResourceServer.h"
#include "Resource/IResourceManager.h"
#include "Sound/LowPassFilter.h"
#include "Sound/SoundChannel.h"
#include "Sound/SoundSystem.h"

using namespace korvane;

namespace game
{
namespace
{

// A volume the channel can take; a value that is not a number is silence.
float channelVolume(float volume)
{
	// NaN is tested first because it compares false with both bounds, so clamp would hand it on
	// unchanged.
	return std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

// Starts a fade; a time that is not a number is taken as none, so the target is reached at once.
void startFade(Fade& fade, float target, float time)
{
	// The comparison is false for NaN as well as for negative times, so both become 0 without a
	// test of their own.
	fade.fadeTo(time >= 0.000001f ? time : 0.0f, target);
}

bool isPlaying(const sound::SoundChannel* channel)
{
	return channel && channel->isPlaying();
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.MusicPlayer", MusicPlayer, korvane::Object)

MusicPlayer::MusicPlayer(palisar::IEnvironment* environment)
	: m_environment(environment)
{
	sound::SoundSystem* soundSystem = getSoundSystem();
	// Channels are taken only here. If there is no sound system yet, the references stay null and
	// update skips music and ambience even when one appears later.
	if (!soundSystem)
		return;
	const auto take = [&](Ref<sound::SoundChannel>& channel, int32_t index) {
		if (!channel)
			channel = soundSystem->getChannel(uint32_t(index));
		if (channel)
			channel->setExclusive();
	};
	take(m_firstChannel, m_firstChannelIndex);
	take(m_secondChannel, m_secondChannelIndex);
	take(m_ambientChannel, m_ambientChannelIndex);
}

MusicPlayer::~MusicPlayer()
{
	// This reaches beyond the three reserved channels, to menu sounds that are still playing.
	if (sound::SoundSystem* soundSystem = getSoundSystem())
		soundSystem->stopAll();
}

void MusicPlayer::setTracks(const MusicResource& tracks)
{
	if (!getSoundSystem())
		return;
	// Tracks are compared position by position. With A and B held, asking for A and C keeps the
	// pair, while C and D, or B and A, replace it.
	if (tracks.first.getGuid() != m_tracks.first.getGuid() && tracks.second.getGuid() != m_tracks.second.getGuid())
	{
		m_tracks = tracks;
		// An idle channel is what makes update start a track, so without these stops the old pair
		// would play on to its end.
		if (m_firstChannel)
			m_firstChannel->stop();
		if (m_secondChannel)
			m_secondChannel->stop();
	}
	bind(m_tracks.first);
	bind(m_tracks.second);
	m_firstFilter = new sound::LowPassFilter(MuffledCutOff);
	m_secondFilter = new sound::LowPassFilter(MuffledCutOff);
}

void MusicPlayer::setAmbientSound(const resource::ResourceRef<sound::Sound>& sound)
{
	if (!getSoundSystem())
		return;
	// The channel is not stopped here, so an ambience that is already playing runs to its end
	// before update starts the new one.
	m_ambientSound = sound;
	bind(m_ambientSound);
	m_ambientFilter = new sound::LowPassFilter(MuffledCutOff);
}

void MusicPlayer::update(float deltaTime)
{
	sound::SoundSystem* soundSystem = getSoundSystem();
	if (!soundSystem)
		return;
	m_cutOff.step(deltaTime);
	m_masterVolume.step(deltaTime);
	const float cutOff = m_cutOff.value();
	const float master = m_masterVolume.value();

	if (m_ambientChannel && m_ambientSound.isCurrent())
	{
		// The loop is made by this restart: once the sound has ended, the next update plays it
		// again.
		if (!m_ambientChannel->isPlaying())
			soundSystem->playOnChannel(uint32_t(m_ambientChannelIndex), m_ambientSound.get(), MusicPriority);
		applyCutOff(m_ambientChannel, m_ambientFilter, cutOff);
		m_ambientChannel->setVolume(channelVolume(m_ambientVolume * master));
	}

	if (m_firstChannel && m_secondChannel && m_tracks.first.isCurrent() && m_tracks.second.isCurrent())
	{
		// Both restart together whenever either has ended, so the pair stays in step.
		if (!isPlaying(m_firstChannel) || !isPlaying(m_secondChannel))
		{
			soundSystem->playOnChannel(uint32_t(m_firstChannelIndex), m_tracks.first.get(), MusicPriority);
			soundSystem->playOnChannel(uint32_t(m_secondChannelIndex), m_tracks.second.get(), MusicPriority);
		}
		applyCutOff(m_firstChannel, m_firstFilter, cutOff);
		applyCutOff(m_secondChannel, m_secondFilter, cutOff);
		// Stepped only while both tracks are current, unlike the two fades above, so a crossfade
		// waits until the music can be heard.
		m_crossfadeWeight.step(deltaTime);
		// Muting sets the volume and leaves the channels running, so the tracks and the crossfade
		// move on in silence.
		if (m_musicMuted)
		{
			m_firstChannel->setVolume(0.0f);
			m_secondChannel->setVolume(0.0f);
		}
		else
		{
			const float weight = m_crossfadeWeight.value();
			// With weight 0.25, music volume 0.8 and master 0.5, the first track gets 0.1 and the
			// second 0.3.
			m_firstChannel->setVolume(channelVolume(m_musicVolume * weight * master));
			m_secondChannel->setVolume(channelVolume((1.0f - weight) * m_musicVolume * master));
		}
	}
}

Ref<sound::SoundChannel> MusicPlayer::playMenuSound(sound::Sound* sound)
{
	sound::SoundSystem* soundSystem = getSoundSystem();
	if (!soundSystem || !sound)
		return nullptr;
	Ref<sound::SoundChannel> channel = soundSystem->play(sound, MenuSoundPriority, false);
	if (channel)
	{
		// Menu sounds stay clear under a muffle and ignore the master fade. Their volume is set
		// once, so a later change reaches only sounds started after it.
		channel->setFilter(nullptr);
		channel->setVolume(channelVolume(m_soundFxVolume));
	}
	return channel;
}

void MusicPlayer::fadeMasterVolume(float target, float time)
{
	startFade(m_masterVolume, target, time);
}

void MusicPlayer::setCrossfadeWeight(float target, float time)
{
	startFade(m_crossfadeWeight, target, time);
}

void MusicPlayer::setMuffle(bool muffle)
{
	// The clear value lies above FilterLimit, so a fade back ends with applyCutOff taking the
	// filters off.
	m_cutOff.fadeTo(1.0f, muffle ? MuffledCutOff : ClearCutOff);
}

sound::SoundSystem* MusicPlayer::getSoundSystem() const
{
	palisar::IAudioServer* audioServer = m_environment ? m_environment->getAudioServer() : nullptr;
	return audioServer ? audioServer->getSoundSystem() : nullptr;
}

// False when there is no resource manager or the binding fails. The callers ignore the result,
// because update tests isCurrent before it plays anything.
bool MusicPlayer::bind(resource::ResourceRef<sound::Sound>& sound) const
{
	palisar::IResourceServer* resourceServer = m_environment ? m_environment->getResourceServer() : nullptr;
	resource::IResourceManager* resourceManager = resourceServer ? resourceServer->getResourceManager() : nullptr;
	return resourceManager && resourceManager->bind(sound);
}

void MusicPlayer::applyCutOff(sound::SoundChannel* channel, sound::LowPassFilter* filter, float cutOff) const
{
	// A filter is still null before the first setTracks or setAmbientSound, and the channel then
	// plays unfiltered. The channel itself must not be null, which update checks.
	if (filter && cutOff < FilterLimit)
	{
		filter->setCutOff(cutOff);
		channel->setFilter(filter);
	}
	else
		channel->setFilter(nullptr);
}

}
