#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>
#include "Core/Math/Random.h"
#include "Core/Math/Vector4.h"
#include "Core/Ref.h"
#include "Platform/D3d9/D3dx9.h"
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/Dx9/ProgramResourceDx9.h"
#include "Render/Dx9/Win32/RenderSystemWin32.h"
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

const char* VertexShader = R"(
struct InputData
{
	float3 Position : POSITION0;
};
struct OutputData
{
	float4 Position : POSITION0;
};
void main(InputData i, out OutputData o)
{
	o.Position = float4(i.Position, 1.0f);
}
)";

const char* PixelShader = R"(
uniform float4 Color : register(c1);
float4 main() : COLOR0
{
	return Color;
}
)";

ComRef<ID3DXBuffer> compile(const char* source, const char* profile)
{
	ComRef<ID3DXBuffer> code;
	ComRef<ID3DXBuffer> errors;
	D3DXCompileShader(source, UINT(std::strlen(source)), nullptr, nullptr, "main", profile, 0, code.getAssignable(), errors.getAssignable(), nullptr);
	return code;
}

struct Scene
{
	Ref<RenderSystemWin32> system;
	Ref<IRenderView> view;
	Ref<IProgram> program;
	Ref<Shader> shader;
	Ref<VertexBuffer> vertices;
	int32_t colorHandle = 0;
	std::vector<Vector4> colors;
	std::vector<float> distances;

	bool create()
	{
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		system = new RenderSystemWin32();
		if (!system->create(RenderSystemCreateDesc()))
			return false;
		RenderViewDefaultDesc viewDesc;
		viewDesc.displayMode.width = 64;
		viewDesc.displayMode.height = 64;
		view = system->createRenderView(viewDesc);
		if (!view)
			return false;

		Ref<ProgramResourceDx9> resource = new ProgramResourceDx9();
		resource->vertexShader = compile(VertexShader, "vs_3_0");
		resource->pixelShader = compile(PixelShader, "ps_3_0");
		resource->vertexShaderHash = 1;
		resource->pixelShaderHash = 2;
		resource->pixelScalars.push_back({ 1, 1, 0, 4 });
		resource->scalarParameterMap[L"Color"] = 0;
		resource->scalarParameterDataSize = 4;
		resource->state.setRenderState(D3DRS_ZENABLE, 0);
		resource->state.setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
		program = system->createProgram(resource);
		if (!program)
			return false;
		shader = new Shader();
		const int32_t technique = getParameterHandle(L"Default");
		shader->addTechnique(technique).combinations.push_back({ 0, program });
		shader->setTechnique(technique);
		colorHandle = getParameterHandle(L"Color");

		// A triangle over a few pixels, so that the rasteriser's share stays small.
		const float triangle[3][3] = { { -1.0f, 1.0f, 0.5f }, { -0.9f, 1.0f, 0.5f }, { -1.0f, 0.9f, 0.5f } };
		vertices = system->createVertexBuffer({ VertexElement(DuPosition, DtFloat3, 0, 0) }, sizeof(triangle), false);
		if (!vertices)
			return false;
		void* locked = vertices->lock();
		if (!locked)
			return false;
		std::memcpy(locked, triangle, sizeof(triangle));
		vertices->unlock();

		// The first draw links the program; keep that out of the timings.
		if (!view->begin())
			return false;
		view->setVertexBuffer(vertices);
		view->setProgram(program);
		view->draw(Primitives{ PtTriangles, false, 0, 1, 0, 0 });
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

Scene* scene()
{
	static Scene* s_scene = [] {
		auto* created = new Scene();
		if (!created->create())
		{
			delete created;
			return static_cast<Scene*>(nullptr);
		}
		return created;
	}();
	return s_scene;
}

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
	Scene* s = scene();
	if (!s)
	{
		state.SkipWithError("no render system");
		return;
	}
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
	Scene* s = scene();
	if (!s)
	{
		state.SkipWithError("no render system");
		return;
	}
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
	Scene* s = scene();
	if (!s)
	{
		state.SkipWithError("no render system");
		return;
	}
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
