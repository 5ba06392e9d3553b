#include <algorithm>
#include <ctime>
#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Core/Log/Log.h"
#include "Core/Timer/FrameBudget.h"
#include "Core/Timer/TimeLimit.h"

using namespace korvane;
using korvane::test::LogCapture;

namespace
{

/*! What a look may come after the limit besides the coarse clock's lag: the work of a step of the
 * loop and of the look itself, counted in the thread's processor time, which a loaded machine that
 * leaves the thread waiting does not advance.
 */
constexpr double StepSlack = 0.002;

//! Processor seconds of this thread.
double threadSeconds()
{
	return double(TimeLimit::threadTime()) * 1e-9;
}

int64_t monotonicNow()
{
	timespec time{};
	clock_gettime(CLOCK_MONOTONIC, &time);
	return int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

/*! What the steps of a loop saw of the clocks a limit goes by. A limit is seen as late as the coarse
 * clock lags behind the monotonic one: a tick or two, longer while the system holds its ticks back,
 * as a virtual machine does under load; and a step may take longer than its work where the time a
 * thread waits is charged to it. Both are measured, not assumed.
 */
struct Watch
{
	int64_t lag = 0;
	int64_t step = 0;
	int64_t last = TimeLimit::threadTime();

	void sample()
	{
		const int64_t coarse = TimeLimit::coarseNow();
		lag = std::max(lag, monotonicNow() - coarse);
		const int64_t now = TimeLimit::threadTime();
		step = std::max(step, now - last);
		last = now;
	}

	//! The most processor time a limit of `seconds` may have taken when it is seen.
	double latest(double seconds) const
	{
		return seconds + double(lag + 2 * step) * 1e-9 + StepSlack;
	}
};

//! Spins on the processor, asking the limit on every step, until it answers or the ceiling passes.
bool spinUntilReached(TimeLimit& limit, double ceilingSeconds, Watch& watch)
{
	const int64_t ceiling = TimeLimit::threadTime() + int64_t(ceilingSeconds * 1e9);
	while (true)
	{
		watch.sample();
		if (limit.reached())
			return true;
		if (TimeLimit::threadTime() > ceiling)
			return false;
	}
}

bool spinUntilReached(TimeLimit& limit, double ceilingSeconds)
{
	Watch watch;
	return spinUntilReached(limit, ceilingSeconds, watch);
}

//! Spends the thread's processor time without asking any limit.
void spend(double seconds)
{
	const double end = threadSeconds() + seconds;
	volatile uint64_t work = 0;
	while (threadSeconds() < end)
		work = work + 1;
}

}

TEST(TimeLimitTest, IsReachedOnceTheThreadSpentItsTime)
{
	for (const double seconds : { 0.0, 0.01, 0.05 })
	{
		SCOPED_TRACE(seconds);
		TimeLimit limit;
		Watch watch;
		limit.start(seconds);
		ASSERT_TRUE(spinUntilReached(limit, 30.0, watch));
		// Never early; and late by no more than the coarse clock's lag and a step.
		EXPECT_GE(limit.elapsed(), seconds);
		EXPECT_LE(limit.elapsed(), watch.latest(seconds));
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

TEST(TimeLimitTest, ALazyStartCountsFromTheFirstLook)
{
	TimeLimit limit;
	limit.startLazily(0.01);
	EXPECT_EQ(0.0, limit.elapsed());
	// Twice the limit spent before the first look does not count.
	spend(0.02);
	EXPECT_FALSE(limit.reached());
	Watch watch;
	ASSERT_TRUE(spinUntilReached(limit, 30.0, watch));
	EXPECT_GE(limit.elapsed(), 0.01);
	EXPECT_LE(limit.elapsed(), watch.latest(0.01));
}

TEST(TimeLimitTest, ABoundLimitIsReachedByTheOuterOnesDeadline)
{
	struct Case
	{
		const char* label;
		bool lazy;
		double own;
		double outer;
		double expected;
	};
	const Case cases[] = {
		{ "the outer first", false, 3600.0, 0.01, 0.01 },
		{ "its own first", false, 0.01, 3600.0, 0.01 },
		{ "lazy, the outer first", true, 3600.0, 0.01, 0.01 },
		{ "lazy, its own first", true, 0.01, 3600.0, 0.01 },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.label);
		// Counted from before either start, so that it is never early; the watch's first step holds the starts.
		Watch watch;
		const double start = threadSeconds();
		TimeLimit outer;
		outer.start(c.outer);
		TimeLimit limit;
		if (c.lazy)
			limit.startLazily(c.own);
		else
			limit.start(c.own);
		limit.bound(outer);
		ASSERT_TRUE(spinUntilReached(limit, 30.0, watch));
		EXPECT_GE(threadSeconds() - start, c.expected);
		EXPECT_LE(threadSeconds() - start, watch.latest(c.expected));
	}

	// Bound to one that is reached already, it is reached at once.
	TimeLimit outer;
	outer.start(0.0);
	ASSERT_TRUE(spinUntilReached(outer, 30.0));
	TimeLimit limit;
	limit.startLazily(3600.0);
	limit.bound(outer);
	EXPECT_TRUE(limit.wasReached());
}

TEST(TimeLimitTest, AFrameBudgetIsOpenOnItsThreadWhileTheFrameLives)
{
	EXPECT_EQ(nullptr, FrameBudget::current());
	{
		FrameBudget::Frame frame(3600.0);
		FrameBudget* budget = FrameBudget::current();
		ASSERT_NE(nullptr, budget);
		EXPECT_EQ(3600.0, budget->seconds());
		EXPECT_FALSE(budget->spent());
		EXPECT_TRUE(budget->admit());
		{
			FrameBudget::Frame inner(0.0);
			EXPECT_NE(budget, FrameBudget::current());
		}
		EXPECT_EQ(budget, FrameBudget::current());
	}
	EXPECT_EQ(nullptr, FrameBudget::current());
}

TEST(TimeLimitTest, ASpentFrameBudgetAdmitsNoCallAndSaysSoOnceAtItsEnd)
{
	LogCapture warnings(log::warning);
	{
		Watch watch;
		const double start = threadSeconds();
		FrameBudget::Frame frame(0.01);
		FrameBudget* budget = FrameBudget::current();
		while (budget->admit())
			watch.sample();
		EXPECT_TRUE(budget->spent());
		EXPECT_GE(threadSeconds() - start, 0.01);
		EXPECT_LE(threadSeconds() - start, watch.latest(0.01));
		for (int i = 0; i < 4; ++i)
			EXPECT_FALSE(budget->admit());
		EXPECT_TRUE(warnings.lines().empty());
	}
	ASSERT_EQ(1u, warnings.lines().size());
	EXPECT_EQ(L"Script calls not run; the frame's 0.01 s of script time were spent (5 calls)", warnings.lines()[0]);

	// A frame that admitted every call says nothing.
	{
		FrameBudget::Frame frame(3600.0);
		EXPECT_TRUE(FrameBudget::current()->admit());
	}
	EXPECT_EQ(1u, warnings.lines().size());
}
