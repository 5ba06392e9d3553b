#pragma once

#include <cstdint>
#include <vector>

namespace game::content
{

//! Synthesised audio: interleaved 16-bit samples at a rate, one or two channels.
struct Waveform
{
	uint32_t sampleRate = 22050;
	uint32_t channels = 1;
	std::vector<int16_t> samples;

	uint32_t frames() const { return channels ? uint32_t(samples.size() / channels) : 0; }
};

}
