#include <benchmark/benchmark.h>
#include "Common/RenderFakes.h"
#include "Render/Context/RenderContext.h"
#include "Render/ParameterHandle.h"
#include "Render/Resource/Shader.h"
#include "Weather/CloudEntity.h"
#include "Weather/CloudParticleCluster.h"
#include "Weather/CloudParticleData.h"
#include "World/WorldRenderView.h"
#include "World/WorldViewProjection.h"

namespace korvane::weather::bench
{
namespace
{

CloudParticleData cloudOf(uint32_t count)
{
	CloudParticleData data;
	data.m_count = count;
	data.m_size = Vector4(20.0f, 3.0f, 10.0f, 0.0f);
	return data;
}

Ref<render::Shader> nullShader()
{
	Ref<render::Shader> shader = new render::Shader();
	// The technique needs a name that the view also sets, here Default; the program behind it is a
	// fake.
	shader->addTechnique(render::getParameterHandle(L"Default")).combinations.push_back({ 0, new korvane::test::NullProgram() });
	shader->setTechnique(render::getParameterHandle(L"Default"));
	return shader;
}

}

// Generating a cluster: the noise's octave sum dominates (8 octaves of 16 lattice values each).
void BM_ClusterCreate(benchmark::State& state)
{
	const CloudParticleData data = cloudOf(uint32_t(state.range(0)));
	CloudParticleCluster cluster;
	for (auto _ : state)
	{
		cluster.create(data);
		benchmark::DoNotOptimize(cluster.getBoundingBox());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClusterCreate)->Arg(1000)->Arg(10000);

void BM_ClusterUpdate(benchmark::State& state)
{
	const CloudParticleData data = cloudOf(uint32_t(state.range(0)));
	CloudParticleCluster cluster;
	// Generated once outside the loop, so the timings hold updates only. Each update carries on
	// from the state the previous one left.
	cluster.create(data);
	for (auto _ : state)
	{
		cluster.update(data, 1.0f / 60.0f);
		// Makes the compiler assume that memory is read here, so the particle writes cannot be
		// dropped as unused.
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClusterUpdate)->Arg(1000)->Arg(10000);

/*! One frame of a cloud of 1000 particles in 4 slices queued into a render context: the slices
 * alone (argument 0: the images are current) or with every image refreshed (argument 1).
 */
void BM_CloudRender(benchmark::State& state)
{
	const bool refresh = state.range(0) != 0;
	Ref<korvane::test::NullRenderSystem> renderSystem = new korvane::test::NullRenderSystem();
	Ref<render::Shader> shader = nullShader();
	Ref<render::ITexture> texture = new korvane::test::FakeTexture(32, 32);
	Ref<CloudEntity> cloud = new CloudEntity();
	if (!cloud->create(renderSystem, resource::ResourceRef<render::Shader>(shader.ptr()), resource::ResourceRef<render::ITexture>(texture.ptr()),
			resource::ResourceRef<render::Shader>(shader.ptr()), resource::ResourceRef<CloudMask>(), 256, 4, 0, 1e30f, 180.0f, cloudOf(1000)))
	{
		state.SkipWithError("no cloud");
		return;
	}
	cloud->setTransform(Transform(Vector4(0.0f, 0.0f, 60.0f, 0.0f), Quaternion::identity()));

	Ref<world::WorldRenderView> view = new world::WorldRenderView();
	world::WorldViewPerspective perspective;
	perspective.width = 1280;
	perspective.height = 720;
	perspective.aspect = 1280.0f / 720.0f;
	perspective.fov = 1.0f;
	world::setupRenderView(perspective, 1.0f, 1000.0f, *view);
	view->setTechnique(render::getParameterHandle(L"Default"));

	Ref<render::RenderContext> context = new render::RenderContext(4 * 1024 * 1024);
	for (auto _ : state)
	{
		// Set before every render, so that each iteration starts from the same state: argument 0
		// marks the images valid, argument 1 marks them invalid.
		for (render::RenderTargetSet* target : cloud->getImpostorTargets())
			target->setContentValid(!refresh);
		cloud->render(context, view);
		// The count is read before the flush, while the slices are still queued.
		benchmark::DoNotOptimize(context->getQueuedCount(render::RqAlphaBlend));
		// Ends the frame, so that blocks do not pile up in the fixed-size context from one
		// iteration to the next.
		context->flush();
	}
}
BENCHMARK(BM_CloudRender)->Arg(0)->Arg(1);

}
