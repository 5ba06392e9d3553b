/*
 * Fills one fixed set of meshes and times BlendMesh::BlendJob over it, once as a direct call on
 * the whole vertex range and once as four jobs handed to JobManager. Both cases count vertices as
 * items, so their rates compare directly.
 */
#include <benchmark/benchmark.h>
#include <vector>
#include "Core/Thread/Job.h"
#include "Core/Thread/JobManager.h"
#include "Mesh/Blend/BlendMesh.h"

// The blend of a 100,000-vertex mesh with two weighted targets (position, normal and texture
// coordinates: eight floats a vertex), on the calling thread alone and split over four jobs as
// the blend mesh splits it.

using namespace korvane;
using namespace korvane::mesh;

namespace
{

constexpr uint32_t VertexCount = 100000;

struct BlendSetup
{
	// Offsets 0, 12 and 24 pack 12 + 12 + 8 = 32 bytes a vertex, which the output size and the
	// eight floats per vertex in BlendSetup() must match.
	render::VertexElements elements = { render::VertexElement(render::DuPosition, render::DtFloat3, 0, 0),
		render::VertexElement(render::DuNormal, render::DtFloat3, 12, 0), render::VertexElement(render::DuCustom, render::DtFloat2, 24, 0) };
	std::vector<std::vector<float>> meshes;
	std::vector<const uint8_t*> sources;
	std::vector<float> weights = { 0.5f, 0.3f };
	std::vector<uint8_t> output = std::vector<uint8_t>(size_t(VertexCount) * 32);

	BlendSetup()
	{
		// The outer vector gets its full size before data() is taken, so the pointers in sources
		// stay valid.
		meshes.resize(3);
		for (size_t m = 0; m < meshes.size(); ++m)
		{
			meshes[m].resize(size_t(VertexCount) * 8);
			for (size_t i = 0; i < meshes[m].size(); ++i)
				meshes[m][i] = float((i * 7 + m * 13) % 101) * 0.01f;
			sources.push_back(reinterpret_cast<const uint8_t*>(meshes[m].data()));
		}
	}
};

void BM_BlendOneThread(benchmark::State& state)
{
	BlendSetup setup;
	for (auto _ : state)
	{
		BlendMesh::BlendJob(&setup.elements, &setup.weights, &setup.sources, setup.output.data(), 0, VertexCount)();
		benchmark::DoNotOptimize(setup.output.data());
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * VertexCount);
}

void BM_BlendFourJobs(benchmark::State& state)
{
	BlendSetup setup;
	const std::vector<BlendMesh::Range> ranges = BlendMesh::getBlendRanges(VertexCount);
	JobManager& jobManager = JobManager::getInstance();
	for (auto _ : state)
	{
		// The jobs are made anew in each pass, so their allocation is part of the measured time.
		Job jobs[4];
		for (size_t i = 0; i < 4; ++i)
			jobs[i] = new BlendMesh::BlendJob(&setup.elements, &setup.weights, &setup.sources, setup.output.data(), ranges[i].first, ranges[i].end);
		jobManager.fork(jobs);
		benchmark::DoNotOptimize(setup.output.data());
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * VertexCount);
}

}

// Wall time is needed here, as the calling thread's CPU time would miss work done on other
// threads.
BENCHMARK(BM_BlendOneThread)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BlendFourJobs)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
