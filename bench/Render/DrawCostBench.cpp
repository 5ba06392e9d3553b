#include <benchmark/benchmark.h>

#include "Common/ColorTriangles.h"
#include "Common/SharedSetup.h"

using namespace korvane;
using namespace korvane::render;

namespace
{

// The cost of a draw as the draws of a frame grow, each draw with its own colour constant, for a
// pixel shader without inputs and for one reading an interpolator. On the software rasteriser
// every such draw leaves a copy of the pixel state in the frame's scene; the cost stays flat only
// while that memory is kept from frame to frame.
const char* InterpolatedVertexShader = R"(
struct InputData
{
	float3 Position : POSITION0;
};
struct OutputData
{
	float4 Position : POSITION0;
	float4 Shade : TEXCOORD0;
};
void main(InputData i, out OutputData o)
{
	o.Position = float4(i.Position, 1.0f);
	o.Shade = float4(1.0f, 1.0f, 1.0f, 1.0f);
}
)";

const char* InterpolatedPixelShader = R"(
uniform float4 Color : register(c1);
struct InputData
{
	float4 Shade : TEXCOORD0;
};
float4 main(InputData i) : COLOR0
{
	return Color * i.Shade;
}
)";

constexpr int32_t MaxDrawsPerFrame = 4000;

struct Scene : bench::Device
{
	// Pixel shader without inputs, then with one interpolator.
	Ref<IProgram> programs[2];
	Ref<VertexBuffer> vertices;
	int32_t colorHandle = 0;

	bool create()
	{
		if (!Device::create(64, 64))
			return false;
		programs[0] = bench::createColorProgram(system, 13, 14);
		programs[1] = bench::createColorProgram(system, 11, 12, InterpolatedVertexShader, InterpolatedPixelShader);
		colorHandle = getParameterHandle(L"Color");
		vertices = bench::createCornerTriangle(system, 0.1f);
		if (!programs[0] || !programs[1] || !vertices)
			return false;

		// The first frame of each program links it and makes the rasteriser's frame memory; keep
		// that out of the timings of whichever case runs first.
		for (IProgram* program : programs)
		{
			if (!drawFrame(program, MaxDrawsPerFrame))
				return false;
		}
		return true;
	}

	bool drawFrame(IProgram* program, int32_t draws)
	{
		if (!view->begin())
			return false;
		const Primitives primitives{ PtTriangles, false, 0, 1, 0, 0 };
		for (int32_t i = 0; i < draws; ++i)
		{
			program->setVectorParameter(colorHandle, Vector4(float(i % 7) / 7.0f, float(i % 11) / 11.0f, 0.5f, 1.0f));
			view->setVertexBuffer(vertices);
			view->setProgram(program);
			view->draw(primitives);
		}
		view->end();
		view->present();
		return true;
	}
};

// Arguments: draws per frame, then 0 (no pixel shader inputs) or 1 (one interpolator).
void DrawCost(benchmark::State& state)
{
	Scene* s = bench::sharedSetup<Scene>(state);
	if (!s)
		return;
	const int32_t draws = int32_t(state.range(0));
	IProgram* program = s->programs[state.range(1)];
	for (auto _ : state)
	{
		if (!s->drawFrame(program, draws))
		{
			state.SkipWithError("frame did not begin");
			break;
		}
	}
	state.SetItemsProcessed(state.iterations() * draws);
}

}

BENCHMARK(DrawCost)->ArgsProduct({ { 250, 1000, MaxDrawsPerFrame }, { 0, 1 } })->Unit(benchmark::kMillisecond);
