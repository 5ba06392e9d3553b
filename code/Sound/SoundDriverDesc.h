#pragma once

#include <cstdint>
#include "Sound/SampleBlock.h"

namespace korvane::sound
{

//! What a sound driver is created with.
struct SoundDriverDesc
{
	uint32_t sampleRate = 0;
	uint8_t bitsPerSample = 0;
	uint16_t hwChannels = 0;
	uint32_t blockSamples = 0;
	uint32_t queuedBlocks = 2;
	//! Gain from source channel (column) to output channel (row); the identity by default.
	float channelMatrix[MaxChannels][MaxChannels];

	SoundDriverDesc()
	{
		for (uint32_t row = 0; row < MaxChannels; ++row)
			for (uint32_t column = 0; column < MaxChannels; ++column)
				channelMatrix[row][column] = row == column ? 1.0f : 0.0f;
	}
};

}
