#include <benchmark/benchmark.h>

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
