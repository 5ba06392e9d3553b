#include <benchmark/benchmark.h>

#include "Core/Timer/FrameBudget.h"
#include "Core/Timer/TimeLimit.h"

using namespace korvane;

namespace
{

//! What a loop pays for asking a limit that is far away on every step.
void BM_TimeLimitReached(benchmark::State& state)
{
	TimeLimit limit;
	limit.start(3600.0);
	for (auto _ : state)
		benchmark::DoNotOptimize(limit.reached());
}
BENCHMARK(BM_TimeLimitReached);

//! The processor clock, which a limit reads only when the wall time says it may be reached.
void BM_TimeLimitThreadTime(benchmark::State& state)
{
	for (auto _ : state)
		benchmark::DoNotOptimize(TimeLimit::threadTime());
}
BENCHMARK(BM_TimeLimitThreadTime);

}

namespace
{

//! What a call into scripts pays in a frame for asking whether it may start.
void BM_FrameBudgetAdmit(benchmark::State& state)
{
	const FrameBudget::Frame frame(3600.0);
	FrameBudget* budget = FrameBudget::current();
	for (auto _ : state)
		benchmark::DoNotOptimize(budget->admit());
}
BENCHMARK(BM_FrameBudgetAdmit);

//! A limit started lazily and looked at once, as a call into scripts that runs long enough to look.
void BM_TimeLimitStartedLazilyAndLooked(benchmark::State& state)
{
	TimeLimit limit;
	for (auto _ : state)
	{
		limit.startLazily(2.0);
		benchmark::DoNotOptimize(limit.reached());
	}
}
BENCHMARK(BM_TimeLimitStartedLazilyAndLooked);

}
