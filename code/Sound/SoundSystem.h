#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Thread/Event.h"
#include "Core/Thread/Semaphore.h"
#include "Sound/ISoundDriver.h"
#include "Sound/ISoundMixer.h"
#include "Sound/SampleBlock.h"
#include "Sound/SoundChannel.h"
#include "Sound/SoundSystemCreateDesc.h"

namespace korvane
{

class Thread;

}

namespace korvane::sound
{

class Sound;

/*! Turns the sounds on a fixed set of virtual channels into one stream of blocks for the driver.
 *
 * "Sound mixer" pulls one block from every channel, mixes them through the channel matrix and
 * the master volume into a frame buffer taken from a ring, and queues it; "Sound submit" hands
 * queued blocks to the driver in order, gives their frame buffers back to the ring and waits for
 * the device. The mixer stays at most queuedBlocks ahead. Lock order: the channel lock, then a
 * channel's own lock; the queue lock is never held with the channel lock.
 */
class SoundSystem : public Object
{
	KORVANE_RTTI_CLASS;

public:
	explicit SoundSystem(ISoundDriver* driver);

	~SoundSystem() override;

	//! Opens the driver, allocates all sample memory and starts both threads. Called once.
	bool create(const SoundSystemCreateDesc& desc);

	//! Ends both threads and the driver; the channels stay until the system is released.
	void destroy();

	//! Master volume, stored as given; read by the mixer on every block.
	void setVolume(float volume);

	float getVolume() const { return m_volume.load(std::memory_order_relaxed); }

	/*! Plays on the first free channel, else takes over the busy channel of lowest priority below
	 * the sound's own; reserved channels are never chosen. With wait, a pass that finds nothing
	 * waits for a channel to finish and tries again, until a deadline. Null when no channel was had
	 * or the chosen channel refused the sound.
	 */
	Ref<SoundChannel> play(Sound* sound, uint32_t priority, bool wait);

	//! Plays on that channel whatever it plays now, reserved or not; null when it refused.
	Ref<SoundChannel> playOnChannel(uint32_t channelId, Sound* sound, uint32_t priority);

	//! Null for an id at or above the channel count.
	Ref<SoundChannel> getChannel(uint32_t channelId) const;

	uint32_t getChannelCount() const { return uint32_t(m_channels.size()); }

	void stopAll();

private:
	Ref<ISoundDriver> m_driver;
	Ref<ISoundMixer> m_mixer;
	SoundSystemCreateDesc m_desc;
	std::atomic<float> m_volume{ 1.0f };
	Thread* m_threadMixer = nullptr;
	Thread* m_threadSubmit = nullptr;
	// Asked by destroy before it stops the threads, so that both leave their waits at once.
	std::atomic<bool> m_stopping{ false };
	// Guards the choice of channel in play, playOnChannel and stopAll against the mixer's pass over the channels.
	Semaphore m_channelLock;
	Event m_channelFinished;
	RefArray<SoundChannel> m_channels;
	std::vector<SampleBlock> m_mixing;
	// Guards the queue of mixed blocks and the ring of frame buffers between the mixer and submit threads.
	Semaphore m_queueLock;
	Event m_blockReady;
	Event m_blockConsumed;
	std::deque<SampleBlock> m_queue;
	void* m_sampleMemory = nullptr;
	std::vector<float*> m_ring;
	uint32_t m_mixerIndex = 0;
	uint32_t m_submitIndex = 0;

	void threadMixer();

	void threadSubmit();

	bool stopRequested(const Thread* thread) const;

	void stopThread(Thread*& thread);
};

}
