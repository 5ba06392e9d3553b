#pragma once

#include <cstdint>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Resource/ResourceRef.h"
#include "Shared/Data/MusicResources.h"
#include "Shared/Sound/Fade.h"
#include "Sound/Sound.h"

namespace korvane::sound
{
class LowPassFilter;
class SoundChannel;
class SoundSystem;
}

namespace palisar
{
class IEnvironment;
}

namespace game
{

/*! The game's music, ambience and menu sounds. A pair of tracks plays in step on channels 1 and 2,
 * weighted by the crossfade (1 only the first, 0 only the second); the ambience loops on
 * channel 0. A low-pass cut-off below 22500 Hz muffles all three, the master fade scales them,
 * and each part has its own volume from the save game. The three channels are reserved at
 * construction so that automatic channel choice never takes them.
 *
 * Main thread only, from the updates of the states that hold the player; the sound system's own
 * locks guard the channels against its mixer. Without a sound system every operation does nothing.
 * Destroying the player stops every channel.
 */
class MusicPlayer : public korvane::Object
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr float MuffledCutOff = 800.0f;
	static constexpr float ClearCutOff = 22600.0f;
	//! At or above this cut-off no filter is used.
	static constexpr float FilterLimit = 22500.0f;
	static constexpr uint32_t MusicPriority = 20;
	static constexpr uint32_t MenuSoundPriority = 100;

	explicit MusicPlayer(palisar::IEnvironment* environment);

	~MusicPlayer() override;

	/*! A new pair replaces the current one, and stops it, only when both its tracks differ from
	 * the current ones; either way the pair held is bound and given fresh muffle filters.
	 */
	void setTracks(const MusicResource& tracks);

	void setAmbientSound(const korvane::resource::ResourceRef<korvane::sound::Sound>& sound);

	//! Once per update of the owning state.
	void update(float deltaTime);

	//! On a free, unreserved channel at the sound-effect volume, unfiltered; null when no channel was had.
	korvane::Ref<korvane::sound::SoundChannel> playMenuSound(korvane::sound::Sound* sound);

	//! A time below 0.000001 s, or one that is not a number, sets the volume at once.
	void fadeMasterVolume(float target, float time);

	//! A time below 0.000001 s, or one that is not a number, sets the weight at once.
	void setCrossfadeWeight(float target, float time);

	//! Fades the cut-off over one second to 800 Hz, or back to 22600 Hz.
	void setMuffle(bool muffle);

	const Fade& getCrossfade() const { return m_crossfadeWeight; }
	void setCrossfade(const Fade& crossfade) { m_crossfadeWeight = crossfade; }
	const Fade& getCutOff() const { return m_cutOff; }
	const Fade& getMasterVolume() const { return m_masterVolume; }

	void setMusicVolume(float volume) { m_musicVolume = volume; }
	float getMusicVolume() const { return m_musicVolume; }
	void setAmbientVolume(float volume) { m_ambientVolume = volume; }
	float getAmbientVolume() const { return m_ambientVolume; }
	void setSoundFxVolume(float volume) { m_soundFxVolume = volume; }
	float getSoundFxVolume() const { return m_soundFxVolume; }
	void setMusicMuted(bool muted) { m_musicMuted = muted; }
	bool getMusicMuted() const { return m_musicMuted; }

	const MusicResource& getTracks() const { return m_tracks; }
	korvane::sound::SoundChannel* getFirstChannel() const { return m_firstChannel; }
	korvane::sound::SoundChannel* getSecondChannel() const { return m_secondChannel; }
	korvane::sound::SoundChannel* getAmbientChannel() const { return m_ambientChannel; }

private:
	korvane::Ref<palisar::IEnvironment> m_environment;
	MusicResource m_tracks;
	korvane::resource::ResourceRef<korvane::sound::Sound> m_ambientSound;
	korvane::Ref<korvane::sound::SoundChannel> m_firstChannel;
	korvane::Ref<korvane::sound::SoundChannel> m_secondChannel;
	korvane::Ref<korvane::sound::SoundChannel> m_ambientChannel;
	korvane::Ref<korvane::sound::LowPassFilter> m_firstFilter;
	korvane::Ref<korvane::sound::LowPassFilter> m_secondFilter;
	korvane::Ref<korvane::sound::LowPassFilter> m_ambientFilter;
	Fade m_crossfadeWeight;
	Fade m_cutOff{ ClearCutOff, ClearCutOff, 0.0f, 0.0f };
	Fade m_masterVolume{ 1.0f, 1.0f, 0.0f, 0.0f };
	float m_musicVolume = 1.0f;
	float m_ambientVolume = 1.0f;
	float m_soundFxVolume = 1.0f;
	bool m_musicMuted = false;
	int32_t m_ambientChannelIndex = 0;
	int32_t m_firstChannelIndex = 1;
	int32_t m_secondChannelIndex = 2;

	korvane::sound::SoundSystem* getSoundSystem() const;

	bool bind(korvane::resource::ResourceRef<korvane::sound::Sound>& sound) const;

	//! Puts the filter on the channel at the current cut-off, or takes any filter off when the cut-off is clear.
	void applyCutOff(korvane::sound::SoundChannel* channel, korvane::sound::LowPassFilter* filter, float cutOff) const;
};

}
