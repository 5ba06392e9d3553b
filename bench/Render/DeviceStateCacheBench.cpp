#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>
#include "Core/Ref.h"
#include "Render/Dx9/DeviceStateCache.h"
#include "Render/Dx9/Win32/RenderSystemWin32.h"

using namespace korvane;
using namespace korvane::render;

namespace
{

// One frame's state traffic: 40 draws from 4 materials, each draw setting its material's render
// states, two samplers' states and 12 vertex and 4 pixel constant registers, of which only the
// object transform (4 vertex registers) differs between draws of one material. The argument is
// the number of draws in a row that share a material: 10 as a render context sorted by shader
// gives them, 1 for the worst case where every draw changes material.
struct FrameSequence
{
	struct Draw
	{
		uint32_t material;
		float transform[16];
	};

	std::vector<Draw> draws;
	float materialConstants[4][12 * 4];

	explicit FrameSequence(uint32_t drawsPerMaterial)
	{
		for (uint32_t i = 0; i < 40; ++i)
		{
			Draw draw;
			draw.material = (i / drawsPerMaterial) % 4;
			for (int j = 0; j < 16; ++j)
				draw.transform[j] = float(i * 16 + j);
			draws.push_back(draw);
		}
		for (int m = 0; m < 4; ++m)
			for (int j = 0; j < 12 * 4; ++j)
				materialConstants[m][j] = float(m * 100 + j);
	}
};

const uint32_t c_renderStates[] = { D3DRS_ZENABLE, D3DRS_ZWRITEENABLE, D3DRS_ZFUNC, D3DRS_CULLMODE, D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,
	D3DRS_DESTBLEND, D3DRS_ALPHATESTENABLE, D3DRS_COLORWRITEENABLE, D3DRS_STENCILENABLE };

const uint32_t c_samplerStates[] = { D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER };

// Replays the frame through a setter set: the cache or the device itself.
template <typename Target>
void replay(Target& target, const FrameSequence& frame)
{
	for (const FrameSequence::Draw& draw : frame.draws)
	{
		for (uint32_t state : c_renderStates)
			target.renderState(state, (state + draw.material) & 1);
		for (uint32_t sampler = 0; sampler < 2; ++sampler)
			for (uint32_t state : c_samplerStates)
				target.samplerState(sampler, state, 1 + (draw.material & 1));
		target.vertexConstants(4, frame.materialConstants[draw.material], 8);
		target.vertexConstants(12, draw.transform, 4);
		target.pixelConstants(1, frame.materialConstants[draw.material], 4);
	}
}

struct CacheTarget
{
	DeviceStateCache& cache;

	void renderState(uint32_t state, uint32_t value) { cache.setRenderState(state, value); }
	void samplerState(uint32_t sampler, uint32_t state, uint32_t value) { cache.setSamplerState(sampler, state, value); }
	void vertexConstants(uint32_t start, const float* data, uint32_t count) { cache.setVertexConstants(start, data, count); }
	void pixelConstants(uint32_t start, const float* data, uint32_t count) { cache.setPixelConstants(start, data, count); }
};

struct DeviceTarget
{
	IDirect3DDevice9* device;

	void renderState(uint32_t state, uint32_t value) { device->SetRenderState(D3DRENDERSTATETYPE(state), value); }
	void samplerState(uint32_t sampler, uint32_t state, uint32_t value)
	{
		device->SetSamplerState(sampler, D3DSAMPLERSTATETYPE(state), value);
	}
	void vertexConstants(uint32_t start, const float* data, uint32_t count) { device->SetVertexShaderConstantF(start, data, count); }
	void pixelConstants(uint32_t start, const float* data, uint32_t count) { device->SetPixelShaderConstantF(start, data, count); }
};

RenderSystemWin32* renderSystem()
{
	static Ref<RenderSystemWin32> system = [] {
		// Headless by default, as the tests run.
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		Ref<RenderSystemWin32> created = new RenderSystemWin32();
		return created->create(RenderSystemCreateDesc()) ? created : Ref<RenderSystemWin32>();
	}();
	return system;
}

void FrameStatesThroughCache(benchmark::State& state)
{
	RenderSystemWin32* system = renderSystem();
	if (!system)
	{
		state.SkipWithError("no render system");
		return;
	}
	FrameSequence frame(uint32_t(state.range(0)));
	CacheTarget target { *system->getStateCache() };
	for (auto _ : state)
		replay(target, frame);
	state.SetItemsProcessed(state.iterations() * int64_t(frame.draws.size()));
}

void FrameStatesDirectToDevice(benchmark::State& state)
{
	RenderSystemWin32* system = renderSystem();
	if (!system)
	{
		state.SkipWithError("no render system");
		return;
	}
	FrameSequence frame(uint32_t(state.range(0)));
	DeviceTarget target { system->getDevice() };
	for (auto _ : state)
		replay(target, frame);
	state.SetItemsProcessed(state.iterations() * int64_t(frame.draws.size()));
}

}

BENCHMARK(FrameStatesThroughCache)->Arg(10)->Arg(1);
BENCHMARK(FrameStatesDirectToDevice)->Arg(10)->Arg(1);
