#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <vector>
#include "Core/Thread/Thread.h"
#include "Core/Thread/ThreadManager.h"
#include "Sound/ISoundBuffer.h"
#include "Sound/ISoundDriver.h"
#include "Sound/ISoundMixer.h"
#include "Sound/Sound.h"

namespace korvane::sound::test
{

/*! How long a test waits for what must happen before it calls it a hang. It only stops a hang:
 * tests never assert that something finished quickly (benchmarks measure that), so it is generous
 * enough for a loaded machine or a sanitizer build.
 */
constexpr std::chrono::milliseconds HangCeiling{ 60000 };

//! Sample i of channel c of a test sound.
using SampleFunction = std::function<float(uint32_t channel, uint64_t index)>;

//! A buffer that computes its samples: any rate and channel count, a fixed length or endless.
class GeneratedBuffer : public ISoundBuffer
{
public:
	static constexpr uint64_t Endless = std::numeric_limits<uint64_t>::max();

	GeneratedBuffer(uint32_t sampleRate, uint32_t channels, uint64_t length, SampleFunction function)
	:	m_sampleRate(sampleRate)
	,	m_channels(channels)
	,	m_length(length)
	,	m_function(std::move(function))
	{
	}

	class Cursor : public ISoundCursor
	{
	public:
		uint64_t position = 0;
		std::vector<float> samples[8];
		void reset() override { position = 0; }
	};

	Ref<ISoundCursor> createCursor() override
	{
		if (m_refuseCursor)
			return nullptr;
		return new Cursor();
	}

	bool getBlock(const ISoundMixer* mixer, ISoundCursor* cursor, SampleBlock& outBlock) override
	{
		auto* c = static_cast<Cursor*>(cursor);
		std::lock_guard<std::mutex> lock(m_lock);
		m_requests.push_back(outBlock.sampleCount);
		if (c->position >= m_length)
		{
			m_ended = true;
			m_endedCondition.notify_all();
			return false;
		}
		const uint32_t count = uint32_t(std::min<uint64_t>(m_blockLimit ? std::min(m_blockLimit, outBlock.sampleCount) : outBlock.sampleCount, m_length - c->position));
		for (uint32_t ch = 0; ch < m_channels; ++ch)
		{
			// Room for the mixer's four-wide reads past the count.
			c->samples[ch].assign(count + 4, 0.0f);
			for (uint32_t i = 0; i < count; ++i)
				c->samples[ch][i] = m_function(ch, c->position + i);
			outBlock.samples[ch] = m_nullChannel == ch ? nullptr : c->samples[ch].data();
		}
		outBlock.sampleCount = count;
		outBlock.sampleRate = m_sampleRate;
		outBlock.channelCount = m_channels;
		c->position += count;
		return true;
	}

	//! Answers at most this many samples per request (0: as many as asked).
	void setBlockLimit(uint32_t limit) { m_blockLimit = limit; }

	//! The block names no samples for this channel.
	void setNullChannel(uint32_t channel) { m_nullChannel = channel; }

	void refuseCursor() { m_refuseCursor = true; }

	std::vector<uint32_t> requests() const
	{
		std::lock_guard<std::mutex> lock(m_lock);
		return m_requests;
	}

	//! True once a cursor ran past the end, false when the time ran out first.
	bool waitEnded(std::chrono::milliseconds timeout = HangCeiling)
	{
		std::unique_lock<std::mutex> lock(m_lock);
		return m_endedCondition.wait_for(lock, timeout, [this] { return m_ended; });
	}

private:
	uint32_t m_sampleRate;
	uint32_t m_channels;
	uint64_t m_length;
	SampleFunction m_function;
	uint32_t m_blockLimit = 0;
	uint32_t m_nullChannel = 0xFFFFFFFF;
	bool m_refuseCursor = false;
	mutable std::mutex m_lock;
	std::condition_variable m_endedCondition;
	bool m_ended = false;
	std::vector<uint32_t> m_requests;
};

//! A sound over a generated buffer.
inline Ref<Sound> makeSound(uint32_t sampleRate, uint32_t channels, uint64_t length, SampleFunction function,
	Ref<GeneratedBuffer>* outBuffer = nullptr)
{
	Ref<GeneratedBuffer> buffer = new GeneratedBuffer(sampleRate, channels, length, std::move(function));
	if (outBuffer)
		*outBuffer = buffer;
	return new Sound(buffer);
}

inline Ref<Sound> makeConstantSound(uint32_t sampleRate, uint32_t channels, uint64_t length, float value)
{
	return makeSound(sampleRate, channels, length, [value](uint32_t, uint64_t) { return value; });
}

/*! A driver that keeps copies of the blocks the system submits. Its wait holds the submit thread
 * once `allowance` blocks have come in (unlimited at first), so a test can let the system run a
 * known distance; it still gives up when its thread is asked to stop.
 */
class CaptureDriver : public ISoundDriver
{
public:
	struct Captured
	{
		uint32_t sampleRate;
		uint32_t channelCount;
		std::vector<std::vector<float>> samples;
	};

	bool create(const SoundDriverDesc& desc, Ref<ISoundMixer>& outMixer) override
	{
		std::lock_guard<std::mutex> lock(m_lock);
		m_desc = desc;
		++m_creates;
		return !m_failCreate;
	}

	void destroy() override
	{
		std::lock_guard<std::mutex> lock(m_lock);
		++m_destroys;
	}

	void wait() override
	{
		const Thread* thread = ThreadManager::getInstance().getCurrentThread();
		std::unique_lock<std::mutex> lock(m_lock);
		while (m_count >= m_allowance && !thread->stopped())
			m_condition.wait_for(lock, std::chrono::milliseconds(5));
	}

	void submit(const SampleBlock& block) override
	{
		std::lock_guard<std::mutex> lock(m_lock);
		++m_count;
		if (m_blocks.size() < m_keep)
		{
			Captured captured{ block.sampleRate, block.channelCount, {} };
			for (uint32_t c = 0; c < block.channelCount; ++c)
				captured.samples.emplace_back(block.samples[c], block.samples[c] + block.sampleCount);
			m_blocks.push_back(std::move(captured));
		}
		m_condition.notify_all();
	}

	void setAllowance(uint64_t blocks)
	{
		std::lock_guard<std::mutex> lock(m_lock);
		m_allowance = blocks;
		m_condition.notify_all();
	}

	void setKeep(std::size_t blocks) { m_keep = blocks; }

	//! Forgets the blocks kept so far, so that the next ones submitted are kept.
	void clearKept()
	{
		std::lock_guard<std::mutex> lock(m_lock);
		m_blocks.clear();
	}

	void failCreate() { m_failCreate = true; }

	//! True once at least `count` blocks were submitted.
	bool waitFor(uint64_t count, std::chrono::milliseconds timeout = HangCeiling)
	{
		std::unique_lock<std::mutex> lock(m_lock);
		return m_condition.wait_for(lock, timeout, [&] { return m_count >= count; });
	}

	uint64_t count() const
	{
		std::lock_guard<std::mutex> lock(m_lock);
		return m_count;
	}

	std::vector<Captured> blocks() const
	{
		std::lock_guard<std::mutex> lock(m_lock);
		return m_blocks;
	}

	//! Output channel c of every kept block, one after another.
	std::vector<float> channel(uint32_t c) const
	{
		std::lock_guard<std::mutex> lock(m_lock);
		std::vector<float> all;
		for (const Captured& block : m_blocks)
			if (c < block.samples.size())
				all.insert(all.end(), block.samples[c].begin(), block.samples[c].end());
		return all;
	}

	SoundDriverDesc desc() const
	{
		std::lock_guard<std::mutex> lock(m_lock);
		return m_desc;
	}

	int32_t creates() const { std::lock_guard<std::mutex> lock(m_lock); return m_creates; }
	int32_t destroys() const { std::lock_guard<std::mutex> lock(m_lock); return m_destroys; }

private:
	mutable std::mutex m_lock;
	std::condition_variable m_condition;
	SoundDriverDesc m_desc;
	std::vector<Captured> m_blocks;
	std::size_t m_keep = 512;
	uint64_t m_count = 0;
	uint64_t m_allowance = std::numeric_limits<uint64_t>::max();
	bool m_failCreate = false;
	int32_t m_creates = 0;
	int32_t m_destroys = 0;
};

//! Index of the first sample whose magnitude exceeds the threshold, or the size when none does.
inline std::size_t firstAbove(const std::vector<float>& samples, float threshold = 0.0f)
{
	for (std::size_t i = 0; i < samples.size(); ++i)
		if (samples[i] > threshold || samples[i] < -threshold)
			return i;
	return samples.size();
}

}
