#include <benchmark/benchmark.h>
#include "Common/ColorTriangles.h"
#include "Common/SharedSetup.h"
#include "Render/Context/RenderContext.h"
#include "Render/Resource/Shader.h"
#include "Spray/Emitter.h"
#include "Spray/EmitterInstance.h"
#include "Spray/Modifiers/DragModifier.h"
#include "Spray/Modifiers/GravityModifier.h"
#include "Spray/Modifiers/IntegrateModifier.h"
#include "Spray/Modifiers/VortexModifier.h"
#include "Spray/PointRenderer.h"
#include "World/WorldRenderView.h"

// One frame's update of an emitter of 100,000 particles with four modifiers (gravity, vortex, drag,
// integrate), with the modifiers on four jobs as the emitter runs them and on the calling thread
// alone; and the point renderer's build of a full frame of particles.

using namespace korvane;
using namespace korvane::spray;

namespace
{

constexpr uint32_t ParticleCount = 100000;

Ref<EmitterInstance> busyInstance(bool singleThreaded)
{
	Ref<Emitter> emitter = new Emitter();
	emitter->addModifier(new GravityModifier(Vector4(0, -9.81f, 0, 0), false));
	emitter->addModifier(new VortexModifier(Vector4(0, 1, 0, 0), 2.0f, 0.5f, 1.5f, -0.25f, false));
	emitter->addModifier(new DragModifier(0.1f, 0.2f));
	emitter->addModifier(new IntegrateModifier(1.0f));
	Ref<EmitterInstance> instance = new EmitterInstance(emitter);
	instance->setSingleThreaded(singleThreaded);
	Random random;
	for (uint32_t i = 0; i < ParticleCount; ++i)
	{
		Point point;
		point.position = (random.nextUnitVector() * SimdScalar(10.0f)).asPoint();
		point.velocity = random.nextUnitVector();
		point.color = Vector4(1, 1, 1, 1);
		point.angularVelocity = 1.0f;
		// Long lives, so every frame updates the same count.
		point.maxAge = 1e9f;
		point.size = 1.0f;
		instance->addPoint(point);
	}
	return instance;
}

void updateFrames(benchmark::State& state, bool singleThreaded)
{
	Ref<EmitterInstance> instance = busyInstance(singleThreaded);
	EmitterUpdateContext context;
	context.deltaTime = 1.0f / 60.0f;
	const Transform transform(Vector4(0, 1, 0, 0), Quaternion::identity());
	for (auto _ : state)
	{
		// The frame's update and the join that the next update or render makes.
		instance->update(context, transform, false, false);
		instance->sync();
	}
	benchmark::DoNotOptimize(instance->getPoints()[0]);
	state.SetItemsProcessed(int64_t(state.iterations()) * ParticleCount);
}

void BM_UpdateOneThread(benchmark::State& state)
{
	updateFrames(state, true);
}

void BM_UpdateFourJobs(benchmark::State& state)
{
	updateFrames(state, false);
}

struct RendererSetup : bench::Device
{
	Ref<PointRenderer> renderer;
	Ref<render::Shader> shader = new render::Shader();
	Ref<render::RenderContext> context = new render::RenderContext(1024 * 1024);
	Ref<world::WorldRenderView> view = new world::WorldRenderView();
	AlignedArray<Point> points;

	bool create()
	{
		if (!Device::create(64, 64))
			return false;
		renderer = new PointRenderer(system);
		if (!renderer->getIndexBuffer())
			return false;
		Random random;
		for (uint32_t i = 0; i < 5000; ++i)
		{
			Point point;
			point.position = (random.nextUnitVector() * SimdScalar(2.0f) + Vector4(0, 0, 10, 1)).asPoint();
			point.color = Vector4(1, 1, 1, 1);
			point.maxAge = 1.0f;
			point.age = random.nextFloat();
			point.size = 0.5f;
			points.push_back(point);
		}
		return true;
	}
};

// A frame's worth: one emitter of 5,000 particles, of which the budget takes 3,960, then the flush.
void BM_PointRendererBuild(benchmark::State& state)
{
	RendererSetup* s = bench::sharedSetup<RendererSetup>(state);
	if (!s)
		return;
	const Plane cameraPlane(Vector4(0, 0, 1, 0), SimdScalar(0.0f));
	int64_t particles = 0;
	for (auto _ : state)
	{
		s->renderer->render(s->shader, cameraPlane, s->points, 0.2f);
		particles += s->renderer->getVertexCount() / 4;
		s->renderer->flush(s->context, s->view);
		s->context->flush();
	}
	state.SetItemsProcessed(particles);
}

}

BENCHMARK(BM_UpdateOneThread)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_UpdateFourJobs)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PointRendererBuild)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
