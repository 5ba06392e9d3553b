#pragma once

#include <array>
#include <cstdint>

namespace korvane::xaudio2
{

/*! Where each channel of a wave format goes in SDL's frame. A channel mask stores its channels
 * in ascending speaker-bit order; SDL fixes one speaker layout per channel count. A speaker that
 * SDL's layout has goes to its slot; side and back pairs stand in for each other (SDL's 4.1
 * layout has back speakers where the mask names side ones); anything else keeps its position.
 */
struct SpeakerMap
{
	std::array<uint8_t, 8> slot{};
	bool identity = true;

	// Channels 1 to 8; mask 0 (a plain wave format) keeps the order as it is.
	static SpeakerMap fromMask(uint32_t channels, uint32_t mask);
};

}
