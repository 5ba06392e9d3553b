#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include "Core/Log/Log.h"
#include "Sound/ISoundBuffer.h"

namespace korvane::sound::bench
{

// An endless stereo tone at 22.05 kHz, so every channel also resamples.
class ToneBuffer : public ISoundBuffer
{
public:
	class Cursor : public ISoundCursor
	{
	public:
		uint64_t position = 0;
		alignas(16) float samples[2][4096 + 4] = {};
		void reset() override { position = 0; }
	};

	ToneBuffer()
	{
		for (uint32_t i = 0; i < TableSize; ++i)
			m_table[i] = 0.25f * std::sin(float(i) * 6.2831853f / float(TableSize) * 7.0f);
	}

	Ref<ISoundCursor> createCursor() override { return new Cursor(); }

	bool getBlock(const ISoundMixer*, ISoundCursor* cursor, SampleBlock& block) override
	{
		auto* c = static_cast<Cursor*>(cursor);
		const uint32_t count = std::min(block.sampleCount, 4096u);
		for (uint32_t i = 0; i < count; ++i)
		{
			const float value = m_table[(c->position + i) % TableSize];
			c->samples[0][i] = value;
			c->samples[1][i] = -value;
		}
		c->position += count;
		block.samples[0] = c->samples[0];
		block.samples[1] = c->samples[1];
		block.sampleCount = count;
		block.sampleRate = 22050;
		block.channelCount = 2;
		return true;
	}

private:
	static constexpr uint32_t TableSize = 1000;
	float m_table[TableSize];
};

// Swallows a log stream's lines: the submit thread's starved warning is expected wherever a driver
// takes blocks faster than the mixer makes them, or stops taking them.
class SilentSink : public ILogSink
{
public:
	void log(const std::wstring&) override {}
};

}
