#include <gtest/gtest.h>

#include "Core/Rtti/TypeInfo.h"
#include "Core/Timer/Timer.h"

using namespace korvane;

TEST(TimerTest, HasAFrequency)
{
	Timer timer;
	EXPECT_GT(timer.getFrequency(), 0);
}

TEST(TimerTest, ElapsedGrowsWhileDeltasSplitIt)
{
	Timer timer;
	timer.start();

	// Deltas measure consecutive intervals that start at the start, so together they never
	// exceed the elapsed time read afterwards, and elapsed readings never go back.
	double sum = 0.0;
	double previousElapsed = 0.0;
	for (int i = 0; i < 1000; ++i)
	{
		double delta = timer.getDeltaTime();
		EXPECT_GE(delta, 0.0);
		sum += delta;
		double elapsed = timer.getElapsedTime();
		EXPECT_GE(elapsed, previousElapsed);
		EXPECT_GE(elapsed + 1e-9, sum);
		previousElapsed = elapsed;
	}
}

TEST(TimerTest, StartRestartsBothMeasures)
{
	Timer whole;
	Timer timer;
	whole.start();
	timer.start();
	timer.getDeltaTime();
	double mid = 0.0;
	while (mid < 1e-3)
		mid = whole.getElapsedTime();

	// The restart comes after `mid` was read, so both measures of the restarted timer fit into
	// what the other timer saw since then; without the restart they would include `mid`.
	timer.start();
	double delta = timer.getDeltaTime();
	double elapsed = timer.getElapsedTime();
	double since = whole.getElapsedTime() - mid;
	EXPECT_LE(delta, since + 1e-9);
	EXPECT_LE(elapsed, since + 1e-9);
}
