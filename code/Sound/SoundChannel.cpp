/*
 * Turns source blocks of varying length and rate into fixed blocks of N samples. getBlock drops
 * the N samples handed out by the pass before, asks the sound's buffer for more until N are ready,
 * and points the caller at the front of its own buffers. playSound resets the counts those passes
 * rely on, while stop, orphan and the end of the source all go through detach.
 */
#include <algorithm>
#include <cstring>
#include "Core/Log/Log.h"
#include "Core/Memory/SystemHeap.h"
#include "Core/Thread/Event.h"
#include "Core/Thread/ScopedLock.h"
#include "Sound/ISoundBuffer.h"
#include "Sound/ISoundMixer.h"
#include "Sound/SoundChannel.h"

namespace korvane::sound
{
namespace
{

// Each channel's buffer holds 3N samples; four more floats between buffers take the overshoot of
// the four-wide primitives, which round every count up to a multiple of 4.
uint32_t bufferStride(uint32_t blockSamples)
{
	// With N a multiple of 4 the stride is too, so every channel starts on a 16-byte boundary: N =
	// 1024 gives 3076 floats.
	return 3 * blockSamples + 4;
}

uint32_t roundUp4(uint64_t count)
{
	return uint32_t((count + 3) & ~uint64_t(3));
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.sound.SoundChannel", SoundChannel, Object)

SoundChannel::SoundChannel(uint32_t id, Event* finished, uint32_t sampleRate, uint32_t blockSamples)
	: m_id(id)
	, m_finished(finished)
	, m_sampleRate(sampleRate)
	, m_blockSamples(blockSamples)
{
	const std::size_t floats = std::size_t(bufferStride(blockSamples)) * MaxChannels;
	m_memory = SystemHeap::allocateAligned(floats * sizeof(float), 16);
	if (m_memory)
	{
		std::memset(m_memory, 0, floats * sizeof(float));
		for (uint32_t c = 0; c < MaxChannels; ++c)
			m_buffers[c] = static_cast<float*>(m_memory) + std::size_t(c) * bufferStride(blockSamples);
	}
}

SoundChannel::~SoundChannel()
{
	SystemHeap::deallocateAligned(m_memory);
}

bool SoundChannel::playSound(Sound* sound, uint32_t priority)
{
	ScopedLock lock(m_lock);
	if (!sound)
	{
		log::error << L"playSound failed; no sound" << Endl;
		return false;
	}
	ISoundBuffer* buffer = sound->getBuffer();
	if (!buffer)
	{
		log::error << L"playSound failed; no sound buffer" << Endl;
		return false;
	}
	m_cursor = buffer->createCursor();
	if (!m_cursor)
	{
		log::error << L"playSound failed; unable to create cursor" << Endl;
		return false;
	}
	m_sound = sound;
	m_priority = priority;
	// Drops what was left of the previous sound; a rate of 0 makes the first request a full N.
	m_buffered = 0;
	m_sourceRate = 0;
	return true;
}

void SoundChannel::stop()
{
	ScopedLock lock(m_lock);
	detach();
}

void SoundChannel::orphan()
{
	ScopedLock lock(m_lock);
	detach();
	// Cleared last, because detach still needs the event to wake the waiters.
	m_finished = nullptr;
}

void SoundChannel::detach()
{
	m_sound = nullptr;
	m_cursor = nullptr;
	if (m_finished)
		m_finished->broadcast();
}

bool SoundChannel::isPlaying() const
{
	ScopedLock lock(m_lock);
	return m_sound != nullptr;
}

Ref<Sound> SoundChannel::getSound() const
{
	ScopedLock lock(m_lock);
	// The reference is taken under the lock, so the caller's sound outlives a stop that comes
	// right after.
	return m_sound;
}

void SoundChannel::setVolume(float volume)
{
	m_volume.store(std::clamp(volume, 0.0f, 1.0f), std::memory_order_relaxed);
}

void SoundChannel::setFilter(IFilter* filter)
{
	ScopedLock lock(m_lock);
	if (filter == m_filter)
		return;
	m_filter = filter;
	if (filter)
		m_filterState = filter->createInstance();
}

IFilter* SoundChannel::getFilter() const
{
	ScopedLock lock(m_lock);
	return m_filter;
}

bool SoundChannel::getBlock(const ISoundMixer* mixer, SampleBlock& outBlock)
{
	ScopedLock lock(m_lock);
	if (!m_sound || !m_cursor || !m_memory)
		return false;

	const uint32_t N = m_blockSamples;
	const uint32_t capacity = 3 * N;
	// Fewer than N means the last pass delivered nothing, so there is nothing to drop. At N =
	// 1024, a 22.05 kHz block stretched to 2048 samples at 44.1 kHz serves two passes: the first
	// leaves 1024, and the second needs no new source block.
	if (m_buffered >= N)
	{
		m_buffered -= N;
		if (m_buffered > 0)
			for (uint32_t c = 0; c < MaxChannels; ++c)
				std::memmove(m_buffers[c], m_buffers[c] + N, m_buffered * sizeof(float));
	}

	ISoundBuffer* buffer = m_sound->getBuffer();
	while (m_buffered < N)
	{
		const uint32_t room = capacity - m_buffered;

		// A source below the mixing rate grows when resampled; ask it for no more than fits.
		uint32_t wanted = N;
		if (m_sourceRate != 0 && m_sourceRate < m_sampleRate)
		{
			// At N = 1024 with empty buffers and 11.025 kHz mixed at 44.1 kHz, room is 3072 and
			// the request 768, which grows to exactly 3072. The lower bound keeps the request from
			// reaching zero.
			const uint32_t fits = uint32_t(uint64_t(room) * m_sourceRate / m_sampleRate) & ~3u;
			wanted = std::clamp(fits, std::min(4u, N), N);
		}

		SampleBlock block;
		block.sampleCount = wanted;
		if (!buffer->getBlock(mixer, m_cursor, block))
		{
			detach();
			return false;
		}
		if (block.sampleCount == 0 || block.sampleRate == 0 || block.channelCount == 0)
			return false;
		// A longer block than asked for is cut, since the room was worked out for the request.
		block.sampleCount = std::min(block.sampleCount, wanted);
		m_sourceRate = block.sampleRate;

		if (m_filter)
			m_filter->apply(mixer, m_filterState, block);

		const uint32_t channels = std::min(block.channelCount, MaxChannels);
		const float volume = m_volume.load(std::memory_order_relaxed);
		if (block.sampleRate == m_sampleRate)
		{
			const uint32_t count = std::min(block.sampleCount, room);
			// All eight channels are written even for a mono source, otherwise older samples would
			// be heard on the rest.
			for (uint32_t c = 0; c < MaxChannels; ++c)
			{
				if (c < channels && block.samples[c])
					mixer->mulConst(m_buffers[c] + m_buffered, block.samples[c], count, volume);
				else
					mixer->mute(m_buffers[c] + m_buffered, count);
			}
			m_buffered += count;
		}
		else
		{
			uint32_t sourceCount = block.sampleCount;
			// For 1000 samples at 48 kHz mixed at 44.1 kHz this gives 918, rounded up to 920.
			uint32_t M = roundUp4(uint64_t(m_sampleRate) * sourceCount / block.sampleRate);
			// Only the first block of a slow source can overflow; what does not fit is dropped.
			if (M > room)
			{
				const uint32_t fitting = room & ~3u;
				// Source and output shrink together to keep the pitch: 1024 samples that would
				// grow to 4096 in a room of 3072 become 768.
				sourceCount = uint32_t(uint64_t(sourceCount) * fitting / M);
				M = fitting;
			}
			for (uint32_t c = 0; c < MaxChannels; ++c)
			{
				if (c < channels && block.samples[c])
					mixer->stretch(m_buffers[c] + m_buffered, M, block.samples[c], sourceCount, volume);
				else
					mixer->mute(m_buffers[c] + m_buffered, M);
			}
			m_buffered += M;
		}
	}

	// These point into the channel's own buffers, so the block holds only until the next getBlock
	// moves or overwrites them.
	for (uint32_t c = 0; c < MaxChannels; ++c)
		outBlock.samples[c] = m_buffers[c];
	outBlock.sampleCount = N;
	outBlock.sampleRate = m_sampleRate;
	outBlock.channelCount = MaxChannels;
	return true;
}

}
