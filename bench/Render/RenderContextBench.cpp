#include <benchmark/benchmark.h>

#include <vector>
#include "Common/ColorTriangles.h"
#include "Common/SharedSetup.h"
#include "Core/Math/Random.h"
#include "Core/Math/Vector4.h"
#include "Core/Ref.h"
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/IRenderView.h"
#include "Render/ParameterHandle.h"
#include "Render/Resource/Shader.h"
#include "Render/VertexBuffer.h"

using namespace korvane;
using namespace korvane::render;

namespace
{

// One frame of 5,000 draws of one program, each with its own colour constant, either queued as
// render blocks with a parameter list and flushed through a render context, or issued straight to
// the view with the same buffer, program and constant; both count draws per second on the calling
// thread. Each frame is presented: without that the rasteriser's queued work piles up and the
// timings depend on which benchmark runs first. The blocks come in random distance order, so the
// opaque queue's sorted insertion is part of the cost.
constexpr int32_t DrawsPerFrame = 5000;

struct Scene : bench::Device
{
	Ref<IProgram> program;
	Ref<Shader> shader;
	Ref<VertexBuffer> vertices;
	int32_t colorHandle = 0;
	std::vector<Vector4> colors;
	std::vector<float> distances;

	bool create()
	{
		if (!Device::create(64, 64))
			return false;
		program = bench::createColorProgram(system, 1, 2);
		if (!program)
			return false;
		shader = bench::defaultShader(program);
		colorHandle = getParameterHandle(L"Color");

		// A triangle over a few pixels, so that the rasteriser's share stays small.
		vertices = bench::createCornerTriangle(system, 0.1f);
		if (!vertices)
			return false;

		// The first draw links the program, and the first frame of draws with fresh constants makes
		// the rasteriser's frame memory; keep both out of the timings.
		if (!view->begin())
			return false;
		view->setVertexBuffer(vertices);
		view->setProgram(program);
		for (int32_t i = 0; i < DrawsPerFrame; ++i)
		{
			program->setVectorParameter(colorHandle, Vector4(float(i % 2), 0.0f, 0.0f, 1.0f));
			view->draw(Primitives{ PtTriangles, false, 0, 1, 0, 0 });
		}
		view->end();
		view->present();

		Random random;
		for (int32_t i = 0; i < DrawsPerFrame; ++i)
		{
			colors.push_back(Vector4(float(i % 7) / 7.0f, float(i % 11) / 11.0f, float(i % 13) / 13.0f, 1.0f));
			distances.push_back(float(random.next() % 10000) / 10.0f);
		}
		return true;
	}
};

// Queues one frame's blocks, each with its own parameter list.
void buildFrame(Scene* s, RenderContext* context)
{
	for (int32_t i = 0; i < DrawsPerFrame; ++i)
	{
		auto* parameters = context->allocBlock<ProgramParameters>();
		parameters->beginParameters(context);
		parameters->setVectorParameter(s->colorHandle, s->colors[i]);
		parameters->endParameters(context);
		auto* block = context->allocBlock<NonIndexedRenderBlock>();
		block->distance = s->distances[i];
		block->shader = s->shader;
		block->programParams = parameters;
		block->vertexBuffer = s->vertices;
		block->primitive = PtTriangles;
		block->count = 1;
		context->draw(RqOpaque, block);
	}
}

void FrameThroughRenderContext(benchmark::State& state)
{
	Scene* s = bench::sharedSetup<Scene>(state);
	if (!s)
		return;
	Ref<RenderContext> context = new RenderContext(4 * 1024 * 1024);
	for (auto _ : state)
	{
		buildFrame(s, context);
		if (!s->view->begin())
		{
			state.SkipWithError("frame did not begin");
			break;
		}
		context->render(s->view, RqOpaque | RqAlphaBlend | RqOverlay);
		s->view->end();
		s->view->present();
		context->flush();
	}
	state.SetItemsProcessed(state.iterations() * DrawsPerFrame);
}

// The context's own share: building and flushing the frame without drawing it.
void FrameBuildOnly(benchmark::State& state)
{
	Scene* s = bench::sharedSetup<Scene>(state);
	if (!s)
		return;
	Ref<RenderContext> context = new RenderContext(4 * 1024 * 1024);
	for (auto _ : state)
	{
		buildFrame(s, context);
		context->flush();
	}
	state.SetItemsProcessed(state.iterations() * DrawsPerFrame);
}

void FrameStraightToView(benchmark::State& state)
{
	Scene* s = bench::sharedSetup<Scene>(state);
	if (!s)
		return;
	const Primitives primitives{ PtTriangles, false, 0, 1, 0, 0 };
	for (auto _ : state)
	{
		if (!s->view->begin())
		{
			state.SkipWithError("frame did not begin");
			break;
		}
		for (int32_t i = 0; i < DrawsPerFrame; ++i)
		{
			s->program->setVectorParameter(s->colorHandle, s->colors[i]);
			s->view->setVertexBuffer(s->vertices);
			s->view->setProgram(s->program);
			s->view->draw(primitives);
		}
		s->view->end();
		s->view->present();
	}
	state.SetItemsProcessed(state.iterations() * DrawsPerFrame);
}

}

BENCHMARK(FrameThroughRenderContext)->Unit(benchmark::kMillisecond);
BENCHMARK(FrameStraightToView)->Unit(benchmark::kMillisecond);
BENCHMARK(FrameBuildOnly)->Unit(benchmark::kMillisecond);
