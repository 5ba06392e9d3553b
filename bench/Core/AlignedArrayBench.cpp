#include <benchmark/benchmark.h>
#include "Core/Math/Vector4.h"
#include "Core/Memory/AlignedArray.h"

// Appending particle-sized records one at a time, as an emitter adds its points.

using namespace korvane;

namespace
{

// The size of a particle: three vectors and seven scalars, 16-byte aligned (80 bytes).
struct alignas(16) Particle
{
	Vector4 position;
	Vector4 velocity;
	Vector4 color;
	float scalars[7] = {};
};

void pushBackOneByOne(benchmark::State& state)
{
	const uint32_t count = uint32_t(state.range(0));
	Particle particle{};
	for (auto _ : state)
	{
		AlignedArray<Particle> particles;
		for (uint32_t i = 0; i < count; ++i)
		{
			particle.scalars[0] = float(i);
			particles.push_back(particle);
		}
		benchmark::DoNotOptimize(particles.begin());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

}

BENCHMARK(pushBackOneByOne)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
