#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Core/Math/Transform.h"
#include "Core/Ref.h"
#include "Shared/Sound/Fade.h"

namespace korvane::sound
{
class Sound;
class SoundChannel;
}

namespace game
{

class GameContext;

/*! The ball's rolling sound, chosen by the surface it rolls on, on one reserved channel faded
 * like a sound group. A change of surface while the sound plays starts the new surface's first
 * sound at once (its start blends over the old loop); a sound that has ended restarts with the
 * first sound of the surface.
 */
class SurfaceSoundSet
{
public:
	struct Entry
	{
		std::wstring surface;
		korvane::Ref<korvane::sound::Sound> first;
		korvane::Ref<korvane::sound::Sound> second;
	};

	SurfaceSoundSet();

	~SurfaceSoundSet();

	SurfaceSoundSet(const SurfaceSoundSet&) = delete;

	SurfaceSoundSet& operator=(const SurfaceSoundSet&) = delete;

	//! Index of the surface's entry, or -1.
	int32_t indexOf(const std::wstring& surface) const;

	//! A surface already registered keeps its sounds.
	void add(const std::wstring& surface, korvane::sound::Sound* first, korvane::sound::Sound* second);

	//! Stops the channel (which stays reserved for the set) and forgets every surface.
	void clear();

	/*! One step: takes the reserved channel on first use, follows the requested surface while
	 * playing, stops when not, and fades in or (paused) out. A channel index beyond the sound
	 * system's channels leaves the ball silent.
	 */
	void play(float deltaTime, GameContext* context, const korvane::Transform& transform, bool paused);

	void setRequestedSurface(const std::wstring& surface) { m_requestedSurface = surface; }

	const std::wstring& getRequestedSurface() const { return m_requestedSurface; }

	const std::wstring& getCurrentSurface() const { return m_currentSurface; }

	void setPlaying(bool playing) { m_playing = playing; }

	bool isPlaying() const { return m_playing; }

	korvane::sound::SoundChannel* getChannel() const { return m_channel; }

	int32_t getChannelIndex() const { return m_channelIndex; }

	const Fade& getVolume() const { return m_volume; }

	const std::vector<Entry>& getEntries() const { return m_entries; }

private:
	std::vector<Entry> m_entries;
	std::wstring m_currentSurface;
	std::wstring m_requestedSurface;
	Fade m_volume;
	bool m_playing = false;
	korvane::Ref<korvane::sound::SoundChannel> m_channel;
	int32_t m_channelIndex = -1;
};

}
