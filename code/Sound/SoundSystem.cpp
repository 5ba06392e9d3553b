/*
 * Chooses channels for sounds and runs the two threads that mix and submit them. create builds
 * everything the threads use before it starts them, and destroy ends them before it frees any of
 * it. A frame buffer travels in a circle: threadMixer takes it from the ring, fills and queues it,
 * and threadSubmit passes it to the driver and puts it back. Callers that start or stop sounds
 * through the system meet the mixer at the channel lock, which is held while blocks are pulled but
 * not while they are mixed.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include "Core/Log/Log.h"
#include "Core/Memory/SystemHeap.h"
#include "Core/Thread/FunctorMember.h"
#include "Core/Thread/ScopedLock.h"
#include "Core/Thread/Thread.h"
#include "Core/Thread/ThreadManager.h"
#include "Sound/Sound.h"
#include "Sound/SoundMixer.h"
#include "Sound/SoundSystem.h"

namespace korvane::sound
{
namespace
{

// The threads' waits are this long so that a stop request is seen within it.
const int32_t c_stopPollMs = 100;

// play with wait sleeps this long for a channel to finish before it tries again...
const int32_t c_playRetryMs = 1000;

// ...and gives up after this long in all: a channel held by a looping sound may never finish.
const int64_t c_playWaitLimitMs = 2000;

// Gains below this are skipped. With the identity matrix, two outputs and full volume, only 2 of a
// channel's 16 gains are mixed.
const float c_gainThreshold = 0.000001f;

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.sound.SoundSystem", SoundSystem, Object)

SoundSystem::SoundSystem(ISoundDriver* driver)
	: m_driver(driver)
{
}

SoundSystem::~SoundSystem()
{
	// A system released without destroy still must not leave its threads running on it.
	if (m_threadMixer || m_threadSubmit)
		destroy();
	// Channels may be held on past the system; the event they point to is freed with it.
	for (SoundChannel* channel : m_channels)
		channel->orphan();
	SystemHeap::deallocateAligned(m_sampleMemory);
}

bool SoundSystem::create(const SoundSystemCreateDesc& desc)
{
	m_desc = desc;
	SoundDriverDesc& driverDesc = m_desc.driverDesc;
	// Rounded down to a multiple of 4 (1023 becomes 1020), so the four-wide primitives never spill
	// from one output channel into the next within a frame.
	driverDesc.blockSamples &= ~3u;
	// With no block allowed in the queue the mixer would never mix and the submit thread would starve for ever.
	driverDesc.queuedBlocks = std::max(driverDesc.queuedBlocks, 1u);

	if (!m_driver || driverDesc.hwChannels > MaxChannels)
	{
		log::error << L"Sound system create failed; no driver or more than 8 output channels" << Endl;
		return false;
	}

	Ref<ISoundMixer> driverMixer;
	if (!m_driver->create(driverDesc, driverMixer))
		return false;
	// A mixer supplied by the driver is preferred; the SSE one fills in when there is none.
	m_mixer = driverMixer;
	if (!m_mixer)
		m_mixer = new SoundMixer();

	// At most queuedBlocks buffers are out at once, being mixed or queued, so the mixer always
	// finds a filled slot: with 2 queued blocks the ring has 4 buffers and at least 2 stay free.
	const uint32_t ringSize = 2 * driverDesc.queuedBlocks;
	const std::size_t frameFloats = std::size_t(driverDesc.hwChannels) * driverDesc.blockSamples;
	// Four floats more than asked: the four-wide primitives may touch three past a count.
	m_sampleMemory = SystemHeap::allocateAligned((frameFloats * ringSize + 4) * sizeof(float), 16);
	if (!m_sampleMemory || !m_mixer)
	{
		m_driver->destroy();
		return false;
	}
	m_ring.resize(ringSize);
	for (uint32_t i = 0; i < ringSize; ++i)
		m_ring[i] = static_cast<float*>(m_sampleMemory) + frameFloats * i;

	ThreadManager& threads = ThreadManager::getInstance();
	Functor* mixerBody = bindFunctor(this, &SoundSystem::threadMixer);
	m_threadMixer = mixerBody ? threads.create(mixerBody, L"Sound mixer", 1) : nullptr;
	Functor* submitBody = m_threadMixer ? bindFunctor(this, &SoundSystem::threadSubmit) : nullptr;
	m_threadSubmit = submitBody ? threads.create(submitBody, L"Sound submit", 2) : nullptr;
	if (!m_threadMixer || !m_threadSubmit)
	{
		if (m_threadMixer)
			threads.destroy(m_threadMixer);
		else
			FunctorCache::getInstance().free(mixerBody);
		m_threadMixer = nullptr;
		m_driver->destroy();
		return false;
	}

	for (uint32_t i = 0; i < m_desc.channels; ++i)
		m_channels.push_back(new SoundChannel(i, &m_channelFinished, driverDesc.sampleRate, driverDesc.blockSamples));
	// One record per channel under the same index, made before the start below because the mixer
	// walks both lists from its first pass.
	m_mixing.assign(m_desc.channels, SampleBlock());

	if (!m_threadMixer->start() || !m_threadSubmit->start())
	{
		destroy();
		return false;
	}
	return true;
}

void SoundSystem::destroy()
{
	// Set before the broadcasts, so that a thread woken by them finds the request.
	m_stopping = true;
	m_blockReady.broadcast();
	m_blockConsumed.broadcast();
	stopThread(m_threadSubmit);
	stopThread(m_threadMixer);

	// From here on neither thread runs, so the mixer, driver, queue and memory can go without a
	// lock.
	m_mixer = nullptr;
	if (m_driver)
	{
		m_driver->destroy();
		m_driver = nullptr;
	}

	m_queue.clear();
	m_ring.clear();
	SystemHeap::deallocateAligned(m_sampleMemory);
	m_sampleMemory = nullptr;
}

void SoundSystem::stopThread(Thread*& thread)
{
	if (!thread)
		return;
	thread->stop();
	ThreadManager::getInstance().destroy(thread);
	thread = nullptr;
}

bool SoundSystem::stopRequested(const Thread* thread) const
{
	return m_stopping.load(std::memory_order_relaxed) || thread->stopped();
}

void SoundSystem::setVolume(float volume)
{
	m_volume.store(volume, std::memory_order_relaxed);
}

Ref<SoundChannel> SoundSystem::play(Sound* sound, uint32_t priority, bool wait)
{
	// One deadline covers all the retries, however often a finished channel wakes the caller.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(c_playWaitLimitMs);
	for (;;)
	{
		bool anyEligible = false;
		{
			ScopedLock lock(m_channelLock);
			SoundChannel* candidate = nullptr;
			// Starting at the sound's own priority means an equal one is never displaced. For
			// priority 5 and busy channels at 7, 4 and 2 the bound falls to 4, then 2, and the
			// last is taken; a free channel ends the search at once.
			uint32_t bound = priority;
			for (uint32_t i = 0; i < m_channels.size(); ++i)
			{
				SoundChannel* channel = m_channels[i];
				if (channel->isExclusive())
					continue;
				anyEligible = true;
				if (!channel->isPlaying())
				{
					candidate = channel;
					break;
				}
				if (channel->getPriority() < bound)
				{
					candidate = channel;
					bound = channel->getPriority();
				}
			}
			if (candidate)
			{
				// A channel that refuses the sound would refuse it again: no point in waiting.
				if (candidate->playSound(sound, priority))
					return candidate;
				return nullptr;
			}
		}

		// Nothing ever clears a reservation: with no channel open to automatic choice, waiting cannot help.
		if (!wait || !anyEligible || std::chrono::steady_clock::now() >= deadline)
			return nullptr;
		// The channel lock is released by now, as the mixer needs it to bring a sound to its end.
		// The time left can reach zero or less since the check above, hence the minimum of 1 ms.
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
		m_channelFinished.wait(int32_t(std::clamp<int64_t>(left, 1, c_playRetryMs)));
	}
}

Ref<SoundChannel> SoundSystem::playOnChannel(uint32_t channelId, Sound* sound, uint32_t priority)
{
	ScopedLock lock(m_channelLock);
	if (channelId >= m_channels.size())
		return nullptr;
	SoundChannel* channel = m_channels[channelId];
	return channel->playSound(sound, priority) ? channel : nullptr;
}

Ref<SoundChannel> SoundSystem::getChannel(uint32_t channelId) const
{
	// Takes no lock: the list is filled in create and does not change afterwards.
	return channelId < m_channels.size() ? m_channels[channelId] : nullptr;
}

void SoundSystem::stopAll()
{
	ScopedLock lock(m_channelLock);
	for (uint32_t i = 0; i < m_channels.size(); ++i)
		m_channels[i]->stop();
}

void SoundSystem::threadMixer()
{
	const SoundDriverDesc& desc = m_desc.driverDesc;
	const uint32_t blockSamples = desc.blockSamples;
	const uint32_t hwChannels = desc.hwChannels;

	while (!stopRequested(m_threadMixer))
	{
		// Here wait takes the lock and release gives it back. It is given up during each sleep, or
		// the submit thread could never remove a block.
		m_queueLock.wait();
		while (m_queue.size() >= desc.queuedBlocks && !stopRequested(m_threadMixer))
		{
			m_queueLock.release();
			m_blockConsumed.wait(c_stopPollMs);
			m_queueLock.wait();
		}
		if (stopRequested(m_threadMixer))
		{
			m_queueLock.release();
			break;
		}
		float* frame = m_ring[m_mixerIndex];
		// The slot stays null while the buffer is out, until threadSubmit refills it.
		m_ring[m_mixerIndex] = nullptr;
		m_mixerIndex = (m_mixerIndex + 1) % uint32_t(m_ring.size());
		m_queueLock.release();

		// Sources are added onto the frame, so what it held from its last use must go first.
		m_mixer->mute(frame, hwChannels * blockSamples);

		{
			ScopedLock lock(m_channelLock);
			for (uint32_t i = 0; i < m_channels.size(); ++i)
			{
				SampleBlock& record = m_mixing[i];
				record.sampleCount = blockSamples;
				// Zero marks a silent channel: getBlock fills in the record only when it succeeds,
				// and the mixing below skips the others.
				record.channelCount = 0;
				m_channels[i]->getBlock(m_mixer, record);
			}
		}

		m_mixer->synchronize();

		// Runs without the channel lock, since the samples lie in the channels' buffers and only
		// this thread's getBlock calls rewrite them.
		for (const SampleBlock& record : m_mixing)
		{
			if (record.channelCount == 0)
				continue;
			for (uint32_t c = 0; c < hwChannels; ++c)
			{
				for (uint32_t s = 0; s < record.channelCount; ++s)
				{
					const float gain = m_volume.load(std::memory_order_relaxed) * desc.channelMatrix[c][s];
					if (record.samples[s] && std::fabs(gain) >= c_gainThreshold)
						m_mixer->addMulConst(frame + c * blockSamples, record.samples[s], record.sampleCount, gain);
				}
			}
		}

		m_mixer->synchronize();
		// The frame is not put back in the ring on this way out; destroy clears the ring anyway.
		if (stopRequested(m_threadMixer))
			break;

		SampleBlock output;
		for (uint32_t c = 0; c < hwChannels; ++c)
			output.samples[c] = frame + c * blockSamples;
		output.sampleCount = blockSamples;
		output.sampleRate = desc.sampleRate;
		output.channelCount = hwChannels;
		{
			ScopedLock lock(m_queueLock);
			m_queue.push_back(output);
		}
		m_blockReady.broadcast();
	}
}

void SoundSystem::threadSubmit()
{
	const uint32_t queuedBlocks = m_desc.driverDesc.queuedBlocks;

	while (!stopRequested(m_threadSubmit))
	{
		m_queueLock.wait();
		if (m_queue.empty())
		{
			log::warning << L"Sound - submit thread starved, waiting for mixer to catch up" << Endl;
			// Waits for a full queue rather than one block, to regain the whole lead before
			// playing on. An empty queue at start-up takes this path too.
			while (m_queue.size() < queuedBlocks && !stopRequested(m_threadSubmit))
			{
				m_queueLock.release();
				m_blockReady.wait(c_stopPollMs);
				m_queueLock.wait();
			}
		}
		if (stopRequested(m_threadSubmit))
		{
			m_queueLock.release();
			break;
		}

		const SampleBlock block = m_queue.front();
		m_driver->submit(block);
		// The first channel's pointer is the start of the frame. Buffers leave and return in the
		// same order, so each one comes back to the slot it was taken from.
		m_ring[m_submitIndex] = block.samples[0];
		m_submitIndex = (m_submitIndex + 1) % uint32_t(m_ring.size());
		m_queue.pop_front();
		m_queueLock.release();
		m_blockConsumed.broadcast();

		// Waits with the queue lock released, so the mixer can queue the next block meanwhile.
		m_driver->wait();
	}
}

}
