/*
 * Runs the mixer's sample operations on small float arrays and compares the results with values
 * worked out by hand or by formula. Each test makes its own mixer and buffers, so no state passes
 * between tests. Marker values next to the written range show where an operation stops: mute
 * clears up to the next multiple of four samples, while stretch must write exactly the count it is
 * given.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Sound/SoundMixer.h"

using namespace korvane;
using namespace korvane::sound;

namespace
{

// 16-byte aligned storage with a few floats of room on either side.
struct Floats
{
	alignas(16) float data[64] = {};
};

}

TEST(SoundMixerTest, MulConstScalesIntoDestination)
{
	SoundMixer mixer;
	Floats src, dst;
	for (int i = 0; i < 8; ++i)
		src.data[i] = float(i);
	mixer.mulConst(dst.data, src.data, 8, 0.5f);
	for (int i = 0; i < 8; ++i)
		EXPECT_FLOAT_EQ(dst.data[i], 0.5f * float(i));
}

TEST(SoundMixerTest, MulConstInPlaceAndAddMulConst)
{
	SoundMixer mixer;
	Floats a, b;
	for (int i = 0; i < 8; ++i)
	{
		a.data[i] = 1.0f + float(i);
		b.data[i] = 2.0f;
	}
	mixer.mulConst(a.data, 8, -2.0f);
	EXPECT_FLOAT_EQ(a.data[0], -2.0f);
	EXPECT_FLOAT_EQ(a.data[7], -16.0f);
	// Adds b scaled by 0.25 to what a already holds: -2 + 2 * 0.25 = -1.5 at index 0, and -16 +
	// 0.5 = -15.5 at index 7.
	mixer.addMulConst(a.data, b.data, 8, 0.25f);
	EXPECT_FLOAT_EQ(a.data[0], -1.5f);
	EXPECT_FLOAT_EQ(a.data[7], -15.5f);
}

TEST(SoundMixerTest, CountIsRoundedUpToFourButNotBeyond)
{
	SoundMixer mixer;
	Floats dst;
	for (float& value : dst.data)
		value = 7.0f;
	// 5 samples are processed as 8: floats 0 to 7 cleared, 8 on untouched.
	mixer.mute(dst.data, 5);
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(dst.data[i], 0.0f) << i;
	EXPECT_EQ(dst.data[8], 7.0f);
}

TEST(SoundMixerTest, UnalignedPositionsStayCorrect)
{
	SoundMixer mixer;
	Floats src, dst;
	for (int i = 0; i < 16; ++i)
		src.data[i] = float(i + 1);
	// A write position one float off the 16-byte grid, as a 1001-sample block leaves it.
	mixer.mulConst(dst.data + 1, src.data + 3, 8, 1.0f);
	// The float just before the write position must keep its zero; a write that snapped back to
	// the aligned address would change it.
	EXPECT_EQ(dst.data[0], 0.0f);
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(dst.data[1 + i], float(i + 4));
	// dst.data[1] already holds src.data[3] = 4 from the call above, so adding it once more gives
	// 8.
	mixer.addMulConst(dst.data + 1, src.data + 3, 8, 1.0f);
	EXPECT_EQ(dst.data[1], 8.0f);
}

TEST(SoundMixerTest, StretchIsNearestSample)
{
	SoundMixer mixer;
	const float src[4] = { 1.0f, 2.0f, 3.0f, 4.0f };
	float dst[9] = {};
	dst[8] = 99.0f;
	mixer.stretch(dst, 8, src, 4, 2.0f);
	// The source index is (i * 4) / 8, so each source sample is used twice, and the volume of 2
	// doubles it.
	const float expected[8] = { 2, 2, 4, 4, 6, 6, 8, 8 };
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(dst[i], expected[i]) << i;
	// Exactly dstCount samples are written.
	EXPECT_EQ(dst[8], 99.0f);

	// Down by 3/2: dst[i] = src[(i * 3) / 2].
	float down[2] = {};
	mixer.stretch(down, 2, src, 3, 1.0f);
	EXPECT_EQ(down[0], 1.0f);
	EXPECT_EQ(down[1], 2.0f);
}

TEST(SoundMixerTest, StretchMatchesNearestSampleFormulaForManyRatios)
{
	SoundMixer mixer;
	std::vector<float> src(2000);
	for (std::size_t i = 0; i < src.size(); ++i)
		src[i] = float(i) * 0.5f;
	const struct { uint32_t dst; uint32_t src; } cases[] = {
		{ 14, 7 }, { 2048, 1024 }, { 12, 4 }, { 1380, 1001 }, { 1001, 1380 }, { 5, 5 }, { 3, 1000 }, { 1, 1 },
	};
	for (const auto& c : cases)
	{
		// One spare element holds -1. The scaled source values are never negative, so a write past
		// the end cannot go unnoticed.
		std::vector<float> dst(c.dst + 1, -1.0f);
		mixer.stretch(dst.data(), c.dst, src.data(), c.src, 2.0f);
		for (uint32_t i = 0; i < c.dst; ++i)
			ASSERT_EQ(dst[i], src[(uint64_t(i) * c.src) / c.dst] * 2.0f) << c.dst << "/" << c.src << " at " << i;
		EXPECT_EQ(dst[c.dst], -1.0f);
	}
}
