#include "Platform/XAudio2/SpeakerMap.h"
#include "Platform/XAudio2/XAudio2.h"

namespace korvane::xaudio2
{
namespace
{

// SDL's channel layouts (SDL_audio.h), by channel count.
const uint32_t c_sdlLayouts[8][8] = {
	{ SPEAKER_FRONT_CENTER },
	{ SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT },
	{ SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_LOW_FREQUENCY },
	{ SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_BACK_LEFT, SPEAKER_BACK_RIGHT },
	{ SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_LOW_FREQUENCY, SPEAKER_BACK_LEFT, SPEAKER_BACK_RIGHT },
	{ SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_FRONT_CENTER, SPEAKER_LOW_FREQUENCY, SPEAKER_SIDE_LEFT, SPEAKER_SIDE_RIGHT },
	{ SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_FRONT_CENTER, SPEAKER_LOW_FREQUENCY, SPEAKER_BACK_CENTER, SPEAKER_SIDE_LEFT, SPEAKER_SIDE_RIGHT },
	{ SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_FRONT_CENTER, SPEAKER_LOW_FREQUENCY, SPEAKER_BACK_LEFT, SPEAKER_BACK_RIGHT, SPEAKER_SIDE_LEFT, SPEAKER_SIDE_RIGHT },
};

uint32_t standIn(uint32_t speaker)
{
	switch (speaker)
	{
	case SPEAKER_SIDE_LEFT: return SPEAKER_BACK_LEFT;
	case SPEAKER_SIDE_RIGHT: return SPEAKER_BACK_RIGHT;
	case SPEAKER_BACK_LEFT: return SPEAKER_SIDE_LEFT;
	case SPEAKER_BACK_RIGHT: return SPEAKER_SIDE_RIGHT;
	default: return 0;
	}
}

// Speaker 0, which standIn() returns when there is no substitute, matches nothing and gives -1.
int32_t findSlot(const uint32_t* layout, uint32_t channels, uint32_t speaker)
{
	for (uint32_t i = 0; i < channels; ++i)
		if (speaker != 0 && layout[i] == speaker)
			return int32_t(i);
	return -1;
}

}

SpeakerMap SpeakerMap::fromMask(uint32_t channels, uint32_t mask)
{
	SpeakerMap map;
	for (uint32_t i = 0; i < 8; ++i)
		map.slot[i] = uint8_t(i);
	if (channels == 0 || channels > 8 || mask == 0)
		return map;

	const uint32_t* layout = c_sdlLayouts[channels - 1];
	bool taken[8] = {};
	uint32_t channel = 0;
	for (uint32_t bit = 0; bit < 32 && channel < channels; ++bit)
	{
		const uint32_t speaker = 1u << bit;
		if (!(mask & speaker))
			continue;
		int32_t slot = findSlot(layout, channels, speaker);
		if (slot < 0 || taken[slot])
			slot = findSlot(layout, channels, standIn(speaker));
		if (slot >= 0 && !taken[slot])
		{
			map.slot[channel] = uint8_t(slot);
			taken[slot] = true;
		}
		else
			map.slot[channel] = 0xFF;
		++channel;
	}

	// Channels without a speaker of SDL's layout (or beyond the mask) fill the free slots in order.
	for (uint32_t c = 0; c < channels; ++c)
	{
		if (c < channel && map.slot[c] != 0xFF)
			continue;
		for (uint32_t s = 0; s < channels; ++s)
			if (!taken[s])
			{
				map.slot[c] = uint8_t(s);
				taken[s] = true;
				break;
			}
	}

	// Lets copyFrames() use a plain copy when no channel moves.
	for (uint32_t c = 0; c < channels; ++c)
		if (map.slot[c] != c)
			map.identity = false;
	return map;
}

}
