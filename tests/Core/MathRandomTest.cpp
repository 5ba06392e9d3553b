#include <cmath>
#include <cstdint>
#include <random>
#include <gtest/gtest.h>
#include "Core/Math/Random.h"

using namespace korvane;

TEST(MathRandom, DefaultSeedGivesPublishedSequence)
{
	// The published first outputs of MT19937 for seed 5489.
	const uint32_t published[] =
	{
		3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u,
		4161255391u, 3922919429u, 949333985u, 2715962298u, 1323567403u,
	};
	Random random;
	for (uint32_t expected : published)
		EXPECT_EQ(random.next(), expected);

	// The 10000th output, the check value every conforming MT19937 must give.
	Random again(5489);
	uint32_t value = 0;
	for (int i = 0; i < 10000; ++i)
		value = again.next();
	EXPECT_EQ(value, 4123659995u);
}

TEST(MathRandom, MatchesStandardLibraryTwisterForOtherSeeds)
{
	// std::mt19937 is an independent implementation of the same generator; 2000 outputs cross
	// the regeneration of the state three times.
	const uint32_t seeds[] = { 0u, 1u, 42u, 5489u, 0x80000000u, 0xffffffffu };
	for (uint32_t seed : seeds)
	{
		Random random(seed);
		std::mt19937 reference(seed);
		for (int i = 0; i < 2000; ++i)
			ASSERT_EQ(random.next(), reference()) << "seed " << seed << " output " << i;
	}
}

TEST(MathRandom, NextFloatScalesTheOutputIntoTheClosedUnitRange)
{
	// First three outputs for seed 5489 divided by 4294967295 (Python).
	Random random;
	EXPECT_NEAR(random.nextFloat(), 0.814723692f, 1e-7f);
	EXPECT_NEAR(random.nextFloat(), 0.135477004f, 1e-7f);
	EXPECT_NEAR(random.nextFloat(), 0.905791934f, 1e-7f);

	float lowest = 1.0f, highest = 0.0f;
	for (int i = 0; i < 100000; ++i)
	{
		const float f = random.nextFloat();
		ASSERT_GE(f, 0.0f);
		ASSERT_LE(f, 1.0f);
		lowest = std::fmin(lowest, f);
		highest = std::fmax(highest, f);
	}
	EXPECT_LT(lowest, 1e-4f);
	EXPECT_GT(highest, 1.0f - 1e-4f);
}

TEST(MathRandom, UnitVectorsHaveUnitLengthAndCoverTheSphere)
{
	Random random(1234);
	double sum[3] = {};
	const int count = 20000;
	for (int i = 0; i < count; ++i)
	{
		const Vector4 v = random.nextUnitVector();
		ASSERT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.0f, 1e-6f);
		ASSERT_EQ(v.w, 0.0f);
		sum[0] += v.x;
		sum[1] += v.y;
		sum[2] += v.z;
	}
	// Uniform on the sphere: each mean is near 0 (its standard deviation is about 0.004 here).
	for (double s : sum)
		EXPECT_NEAR(s / count, 0.0, 0.02);
}

TEST(MathRandom, UnitVectorTakesTwoDrawsZFirst)
{
	// z comes from the first draw, the angle from the second.
	Random random;
	std::mt19937 reference;
	const Vector4 v = random.nextUnitVector();
	const double z = reference() * (2.0 / 4294967295.0) - 1.0;
	const double angle = reference() * (2.0 * 3.14159265358979323846 / 4294967295.0);
	EXPECT_NEAR(v.z, z, 1e-7);
	EXPECT_NEAR(std::atan2(v.y, v.x), angle > 3.14159265358979323846 ? angle - 2.0 * 3.14159265358979323846 : angle, 1e-6);
	EXPECT_EQ(random.next(), reference());
}
