#pragma once

#include <cstdint>

namespace korvane::sound
{

//! Eight channels is the limit everywhere in the sound module.
constexpr uint32_t MaxChannels = 8;

/*! One block of planar float samples, full scale at -1 and +1. On a request sampleCount is the
 * number wanted and the rest is empty; sampleRate 0 or channelCount 0 means no data.
 */
struct SampleBlock
{
	float* samples[MaxChannels] = {};
	uint32_t sampleCount = 0;
	uint32_t sampleRate = 0;
	uint32_t channelCount = 0;
};

}
