#include <gtest/gtest.h>

#include "Core/Timer/TimeLimit.h"

using namespace korvane;

namespace
{

//! Spins on the processor, asking the limit on every step, until it answers or the ceiling passes.
bool spinUntilReached(TimeLimit& limit, double ceilingSeconds)
{
	const int64_t ceiling = TimeLimit::threadTime() + int64_t(ceilingSeconds * 1e9);
	volatile uint64_t work = 0;
	while (!limit.reached())
	{
		work = work + 1;
		if (TimeLimit::threadTime() > ceiling)
			return false;
	}
	return true;
}

}

TEST(TimeLimitTest, IsReachedOnceTheThreadSpentItsTime)
{
	for (const double seconds : { 0.0, 0.01, 0.05 })
	{
		SCOPED_TRACE(seconds);
		TimeLimit limit;
		limit.start(seconds);
		ASSERT_TRUE(spinUntilReached(limit, 30.0));
		// Never early; and late by no more than a tick of the coarse clock, with room for a slow machine.
		EXPECT_GE(limit.elapsed(), seconds);
		EXPECT_LT(limit.elapsed(), seconds + 0.5);
		EXPECT_TRUE(limit.wasReached());
		EXPECT_TRUE(limit.reached());
	}
}

TEST(TimeLimitTest, StartAndClearTakeAReachedLimitBack)
{
	TimeLimit limit;
	EXPECT_FALSE(limit.reached());
	limit.start(0.0);
	ASSERT_TRUE(spinUntilReached(limit, 30.0));

	limit.start(3600.0);
	EXPECT_FALSE(limit.reached());
	EXPECT_FALSE(limit.wasReached());

	limit.start(0.0);
	ASSERT_TRUE(spinUntilReached(limit, 30.0));
	limit.clear();
	EXPECT_FALSE(limit.reached());
}
