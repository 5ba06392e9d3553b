#pragma once

#include <cstdint>
#include <memory>
#include "Sound/ISoundBuffer.h"

namespace korvane::sound
{

/*! A sound held completely in memory as 16-bit samples, one array per channel. Cursors convert
 * at most 4096 samples per request into float buffers of their own.
 */
class StaticSoundBuffer : public ISoundBuffer
{
	KORVANE_RTTI_CLASS;

public:
	StaticSoundBuffer();

	~StaticSoundBuffer() override;

	//! False when a rate or channel count is out of range (1 to 8 channels) or memory runs out.
	bool create(uint32_t sampleRate, uint32_t samplesCount, uint32_t channelsCount);

	//! The channel's array, samplesCount long, for filling; null beyond the channel count.
	int16_t* getSamplesData(uint32_t channel);

	uint32_t getSampleRate() const { return m_sampleRate; }

	uint32_t getSamplesCount() const { return m_samplesCount; }

	uint32_t getChannelsCount() const { return m_channelsCount; }

	Ref<ISoundCursor> createCursor() override;

	bool getBlock(const ISoundMixer* mixer, ISoundCursor* cursor, SampleBlock& outBlock) override;

private:
	uint32_t m_sampleRate = 0;
	uint32_t m_samplesCount = 0;
	uint32_t m_channelsCount = 0;
	std::unique_ptr<int16_t[]> m_samples[MaxChannels];
};

}
