#include <gtest/gtest.h>
#include "Platform/XAudio2/SpeakerMap.h"
#include "Platform/XAudio2/XAudio2.h"

using namespace korvane::xaudio2;

TEST(SpeakerMapTest, DriverMasksLandOnSdlLayouts)
{
	// SDL's layouts (SDL_audio.h): 3 = FL FR LFE; 5 = FL FR LFE BL BR; 6 = FL FR FC LFE SL SR;
	// 8 = FL FR FC LFE BL BR SL SR. The driver's masks store their speakers in the same order,
	// with side speakers where SDL's 4.1 layout names back ones.
	const struct { uint32_t channels; uint32_t mask; } cases[] = {
		{ 2, 0x3 }, { 3, 0xB }, { 5, 0x60B }, { 6, 0x60F }, { 8, 0x63F },
	};
	for (const auto& c : cases)
	{
		const SpeakerMap map = SpeakerMap::fromMask(c.channels, c.mask);
		EXPECT_TRUE(map.identity) << c.channels;
		for (uint32_t i = 0; i < c.channels; ++i)
			EXPECT_EQ(map.slot[i], i) << c.channels;
	}
}

TEST(SpeakerMapTest, SpeakersMoveToTheirSdlSlots)
{
	// FL FR LFE BL on SDL's quad (FL FR BL BR): the back left goes to slot 2 and the LFE, which
	// the quad layout lacks, takes the slot left over.
	const SpeakerMap quad = SpeakerMap::fromMask(4, SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT | SPEAKER_LOW_FREQUENCY | SPEAKER_BACK_LEFT);
	EXPECT_FALSE(quad.identity);
	EXPECT_EQ(quad.slot[0], 0);
	EXPECT_EQ(quad.slot[1], 1);
	EXPECT_EQ(quad.slot[2], 3);
	EXPECT_EQ(quad.slot[3], 2);

	// 7.1 named with the side pair first in SDL's order is already right; a 5.1 with back
	// speakers uses SDL's side slots.
	const SpeakerMap back51 = SpeakerMap::fromMask(6, 0x3F);
	EXPECT_TRUE(back51.identity);

	// A plain format (no mask) keeps its order.
	EXPECT_TRUE(SpeakerMap::fromMask(7, 0).identity);
}
