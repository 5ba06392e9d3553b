#pragma once

#include <atomic>
#include <cstdint>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Thread/Semaphore.h"
#include "Sound/IFilter.h"
#include "Sound/ISoundCursor.h"
#include "Sound/SampleBlock.h"
#include "Sound/Sound.h"

namespace korvane
{

class Event;

}

namespace korvane::sound
{

class ISoundMixer;

/*! One virtual voice of the sound system. Each mixing pass it delivers exactly blockSamples
 * samples on all eight channels at the mixing rate, assembled from whatever blocks and rates the
 * sound's buffer gives: blocks at another rate are resampled (nearest sample), every block is
 * scaled by the volume as it is copied in and run through the filter, and the surplus of the
 * last source block is kept for the next pass.
 *
 * The sound system calls playSound, stop and getBlock under its channel lock; the channel's own
 * lock comes after it and guards the sound, the cursor and the filter, so scripts may stop a
 * channel and the main thread may change its filter while the mixer runs.
 */
class SoundChannel : public Object
{
	KORVANE_RTTI_CLASS;

public:
	SoundChannel(uint32_t id, Event* finished, uint32_t sampleRate, uint32_t blockSamples);

	~SoundChannel() override;

	uint32_t getId() const { return m_id; }

	/*! Plays the sound from its start in place of whatever played; the filter stays. False, with
	 * one error line, when there is no sound, no buffer or no cursor.
	 */
	bool playSound(Sound* sound, uint32_t priority);

	//! Lets go of the sound and its cursor and wakes those waiting for a free channel.
	void stop();

	/*! The sound system that made the channel is going, and its finished event with it: the sound
	 * ends, and a holder that stops the channel later (an entity released after the system) wakes
	 * no one.
	 */
	void orphan();

	bool isPlaying() const;

	//! The sound attached now, or null.
	Ref<Sound> getSound() const;

	uint32_t getPriority() const { return m_priority; }

	//! Clamped to [0, 1]; heard from the next source block on.
	void setVolume(float volume);

	float getVolume() const { return m_volume.load(std::memory_order_relaxed); }

	//! A new filter gets a fresh state; setting the filter already set keeps its history.
	void setFilter(IFilter* filter);

	IFilter* getFilter() const;

	//! Reserves the channel for explicit play; automatic choice skips it from then on.
	void setExclusive() { m_exclusive = true; }

	bool isExclusive() const { return m_exclusive; }

	/*! The next block: eight channels of blockSamples samples at the mixing rate in the
	 * channel's own buffers. False when nothing plays, when the sound ended in this pass (the
	 * channel is free again) or when the buffer gave an empty block (the channel stays busy).
	 */
	bool getBlock(const ISoundMixer* mixer, SampleBlock& outBlock);

private:
	uint32_t m_id;
	Event* m_finished;
	uint32_t m_sampleRate;
	uint32_t m_blockSamples;
	// Guards the sound, cursor, priority, filter and buffered samples between callers and the mixer thread.
	mutable Semaphore m_lock;
	Ref<IFilter> m_filter;
	Ref<IFilterState> m_filterState;
	Ref<Sound> m_sound;
	Ref<ISoundCursor> m_cursor;
	uint32_t m_priority = 0;
	float* m_buffers[MaxChannels] = {};
	uint32_t m_buffered = 0;
	std::atomic<float> m_volume{ 1.0f };
	std::atomic<bool> m_exclusive{ false };
	// Rate of the last source block, so a slow source is asked for no more than fits.
	uint32_t m_sourceRate = 0;
	void* m_memory = nullptr;

	// Ends the sound; the caller holds the channel's lock.
	void detach();
};

}
