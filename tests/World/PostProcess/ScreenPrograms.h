#pragma once

#include <string>
#include <utility>
#include <vector>
#include "Common/ScreenShaders.h"
#include "Render/Dx9/ProgramResourceDx9.h"
#include "Render/Dx9/RenderFixture.h"

// Full-screen programs for the post-processing and world renderer tests on the device.
namespace korvane::world::test
{

using korvane::test::ScreenVertexShader;

/* Black where the shadow map holds something nearer the light than the view position behind the
 * pixel, white elsewhere: the view position comes from the depth and the far-plane corners, and
 * goes to the shadow map through the view-to-light matrix.
 */
inline const char* MaskPixelShader = R"(
sampler2D ShadowMap : register(s0);
sampler2D Depth : register(s1);
float4 ViewEdgeTopLeft : register(c0);
float4 ViewEdgeTopRight : register(c1);
float4 ViewEdgeBottomLeft : register(c2);
float4 ViewEdgeBottomRight : register(c3);
float4x4 ViewToLight : register(c4);
float4 main(float4 uv : TEXCOORD0) : COLOR0
{
	float depth = tex2D(Depth, uv.xy).x;
	float3 top = lerp(ViewEdgeTopLeft.xyz, ViewEdgeTopRight.xyz, uv.x);
	float3 bottom = lerp(ViewEdgeBottomLeft.xyz, ViewEdgeBottomRight.xyz, uv.x);
	float3 farPoint = lerp(top, bottom, uv.y);
	float4 position = float4(farPoint * (depth / farPoint.z), 1.0f);
	float4 light = mul(ViewToLight, position);
	float2 shadowUv = float2(light.x * 0.5f + 0.5f, -light.y * 0.5f + 0.5f);
	float occluder = tex2D(ShadowMap, shadowUv).x;
	return (light.z - 0.005f > occluder) ? float4(0.0f, 0.0f, 0.0f, 1.0f) : float4(1.0f, 1.0f, 1.0f, 1.0f);
}
)";

using ScalarEntries = std::vector<std::pair<std::wstring, render::ProgramResourceDx9::UniformEntry>>;

inline ScalarEntries maskScalars()
{
	using Entry = render::ProgramResourceDx9::UniformEntry;
	return {
		{ L"ViewEdgeTopLeft", Entry{ 0, 1, 0, 4 } }, { L"ViewEdgeTopRight", Entry{ 1, 1, 4, 4 } },
		{ L"ViewEdgeBottomLeft", Entry{ 2, 1, 8, 4 } }, { L"ViewEdgeBottomRight", Entry{ 3, 1, 12, 4 } },
		{ L"ViewToLight", Entry{ 4, 4, 16, 16 } }
	};
}

//! A full-screen program sampling its texture parameters on stages 0, 1 … with point filtering.
inline Ref<render::ProgramResourceDx9> screenProgram(const char* pixelShader, uint32_t hash, const std::vector<std::wstring>& textures, const ScalarEntries& scalars)
{
	Ref<render::ProgramResourceDx9> program = new render::ProgramResourceDx9();
	program->vertexShader = render::test::compileShader(ScreenVertexShader, "vs_3_0");
	program->pixelShader = render::test::compileShader(pixelShader, "ps_3_0");
	program->vertexShaderHash = 0x5C4EE7;
	program->pixelShaderHash = hash;
	for (const auto& [name, entry] : scalars)
	{
		program->pixelScalars.push_back(entry);
		program->scalarParameterMap[name] = entry.offset;
		program->scalarParameterDataSize = std::max<uint32_t>(program->scalarParameterDataSize, entry.offset + entry.length);
	}
	for (uint16_t stage = 0; stage < uint16_t(textures.size()); ++stage)
	{
		program->pixelSamplers.push_back({ stage, stage });
		program->textureParameterMap[textures[stage]] = stage;
		program->state.setSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_POINT);
		program->state.setSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
		program->state.setSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
		program->state.setSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
		program->state.setSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
	}
	program->textureParameterDataSize = uint32_t(textures.size());
	program->state.setRenderState(D3DRS_ZENABLE, 0);
	program->state.setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
	return program;
}

}
