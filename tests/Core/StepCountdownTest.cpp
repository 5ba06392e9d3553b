#include <gtest/gtest.h>
#include <vector>
#include "Core/Timer/StepCountdown.h"

using namespace korvane;

TEST(StepCountdownTest, ALookIsDueOnceEveryCountOfSteps)
{
	StepCountdown steps(4);
	std::vector<bool> due;
	for (int32_t i = 0; i < 9; ++i)
		due.push_back(steps.step());
	EXPECT_EQ((std::vector<bool>{ false, false, false, true, false, false, false, true, false }), due);
}

TEST(StepCountdownTest, WeightedStepsAndRestarts)
{
	StepCountdown steps(10);
	EXPECT_FALSE(steps.step(9));
	// A weight beyond what is left makes the look due at once, and the count starts over whole.
	EXPECT_TRUE(steps.step(100));
	EXPECT_FALSE(steps.step(9));
	steps.restart();
	EXPECT_FALSE(steps.step(9));
	EXPECT_TRUE(steps.step());
}
