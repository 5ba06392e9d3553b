/*
 * Keeps 16-bit samples per channel and converts them to floats piece by piece as cursors ask. The
 * converted samples lie in the cursor's own aligned buffers, so cursors do not disturb each other
 * and in-place filters leave the stored sound unchanged. A buffer is created, filled through
 * getSamplesData and then played.
 */
#include <algorithm>
#include <cstring>
#include <new>
#include "Core/Assert.h"
#include "Core/Memory/SystemHeap.h"
#include "Sound/Resources/StaticSoundBuffer.h"

namespace korvane::sound
{
namespace
{

// A multiple of four, so the rounding up in getBlock stays inside the cursor's buffers.
const uint32_t CursorSamples = 4096;

class StaticSoundCursor : public ISoundCursor
{
public:
	uint32_t m_position = 0;
	float* m_blocks[MaxChannels] = {};

	explicit StaticSoundCursor(uint32_t channels)
	{
		for (uint32_t i = 0; i < channels; ++i)
		{
			m_blocks[i] = static_cast<float*>(SystemHeap::allocateAligned(CursorSamples * sizeof(float), 16));
			KORVANE_ASSERT_M(m_blocks[i], L"Out of memory");
			if (m_blocks[i])
				std::memset(m_blocks[i], 0, CursorSamples * sizeof(float));
		}
	}

	~StaticSoundCursor() override
	{
		for (float* block : m_blocks)
			SystemHeap::deallocateAligned(block);
	}

	bool valid(uint32_t channels) const
	{
		for (uint32_t i = 0; i < channels; ++i)
			if (!m_blocks[i])
				return false;
		return true;
	}

	void reset() override { m_position = 0; }
};

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.sound.StaticSoundBuffer", StaticSoundBuffer, ISoundBuffer)

StaticSoundBuffer::StaticSoundBuffer() = default;

StaticSoundBuffer::~StaticSoundBuffer() = default;

// The arrays start uninitialised and the caller must fill them. When memory runs out the counts
// are already set, so a buffer that failed here must be dropped.
bool StaticSoundBuffer::create(uint32_t sampleRate, uint32_t samplesCount, uint32_t channelsCount)
{
	if (sampleRate == 0 || channelsCount == 0 || channelsCount > MaxChannels)
		return false;
	m_sampleRate = sampleRate;
	m_samplesCount = samplesCount;
	m_channelsCount = channelsCount;
	for (uint32_t c = 0; c < channelsCount; ++c)
	{
		m_samples[c].reset(new (std::nothrow) int16_t[std::max<uint32_t>(samplesCount, 1)]);
		if (!m_samples[c])
			return false;
	}
	return true;
}

int16_t* StaticSoundBuffer::getSamplesData(uint32_t channel)
{
	return channel < MaxChannels ? m_samples[channel].get() : nullptr;
}

Ref<ISoundCursor> StaticSoundBuffer::createCursor()
{
	Ref<StaticSoundCursor> cursor = new StaticSoundCursor(m_channelsCount);
	// Refusing an incomplete cursor here lets getBlock write to its blocks unchecked.
	if (!cursor->valid(m_channelsCount))
		return nullptr;
	return cursor;
}

bool StaticSoundBuffer::getBlock(const ISoundMixer* mixer, ISoundCursor* cursor, SampleBlock& outBlock)
{
	auto* c = static_cast<StaticSoundCursor*>(cursor);
	if (!c || c->m_position >= m_samplesCount)
		return false;

	// With 4098 samples and requests of 4096, the second call has n = 2 and padded = 4.
	const uint32_t n = std::min({ outBlock.sampleCount, m_samplesCount - c->m_position, CursorSamples });
	const uint32_t padded = (n + 3) & ~3u;
	for (uint32_t ch = 0; ch < m_channelsCount; ++ch)
	{
		const int16_t* from = m_samples[ch].get() + c->m_position;
		float* to = c->m_blocks[ch];
		for (uint32_t i = 0; i < n; ++i)
			to[i] = float(from[i]) * (1.0f / 32767.0f);
		// The padding up to a multiple of four is silence, not what the last block left there.
		for (uint32_t i = n; i < padded; ++i)
			to[i] = 0.0f;
		outBlock.samples[ch] = to;
	}
	outBlock.sampleCount = padded;
	outBlock.sampleRate = m_sampleRate;
	outBlock.channelCount = m_channelsCount;
	// Advances by the real samples, not the padding, so the position ends exactly at
	// m_samplesCount.
	c->m_position += n;
	return true;
}

}
