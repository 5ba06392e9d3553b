#pragma once

#include <cstdlib>
#include <cstring>
#include "Core/Ref.h"
#include "Platform/D3d9/D3dx9.h"
#include "Render/Dx9/ProgramResourceDx9.h"
#include "Render/Dx9/Win32/RenderSystemWin32.h"
#include "Render/IRenderView.h"
#include "Render/ParameterHandle.h"
#include "Render/Resource/Shader.h"
#include "Render/VertexBuffer.h"

// The device and content the drawing benchmarks share: a render system with one view, and small
// triangles of plain positions filled with the colour parameter "Color".
namespace korvane::bench
{

//! A render system on the offscreen video driver with a default view of the size.
struct Device
{
	Ref<render::RenderSystemWin32> system;
	Ref<render::IRenderView> view;

	bool create(int32_t width, int32_t height)
	{
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		system = new render::RenderSystemWin32();
		if (!system->create(render::RenderSystemCreateDesc()))
			return false;
		render::RenderViewDefaultDesc viewDesc;
		viewDesc.displayMode.width = width;
		viewDesc.displayMode.height = height;
		view = system->createRenderView(viewDesc);
		return view != nullptr;
	}
};

inline ComRef<ID3DXBuffer> compile(const char* source, const char* profile)
{
	ComRef<ID3DXBuffer> code;
	ComRef<ID3DXBuffer> errors;
	D3DXCompileShader(source, UINT(std::strlen(source)), nullptr, nullptr, "main", profile, 0, code.getAssignable(), errors.getAssignable(), nullptr);
	return code;
}

//! Positions as they are.
inline const char* ColorVertexShader = R"(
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

//! Every pixel "Color" (c1).
inline const char* ColorPixelShader = R"(
uniform float4 Color : register(c1);
float4 main() : COLOR0
{
	return Color;
}
)";

/*! A program of the two sources whose pixel half reads "Color" from c1 (by default the shaders
 * above); no depth test, no culling.
 */
inline Ref<render::IProgram> createColorProgram(render::IRenderSystem* system, uint32_t vertexHash, uint32_t pixelHash,
	const char* vertexShader = ColorVertexShader, const char* pixelShader = ColorPixelShader)
{
	Ref<render::ProgramResourceDx9> resource = new render::ProgramResourceDx9();
	resource->vertexShader = compile(vertexShader, "vs_3_0");
	resource->pixelShader = compile(pixelShader, "ps_3_0");
	resource->vertexShaderHash = vertexHash;
	resource->pixelShaderHash = pixelHash;
	resource->pixelScalars.push_back({ 1, 1, 0, 4 });
	resource->scalarParameterMap[L"Color"] = 0;
	resource->scalarParameterDataSize = 4;
	resource->state.setRenderState(D3DRS_ZENABLE, 0);
	resource->state.setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
	return system->createProgram(resource);
}

//! A shader whose technique "Default" is the program, set as its technique.
inline Ref<render::Shader> defaultShader(render::IProgram* program)
{
	Ref<render::Shader> shader = new render::Shader();
	const int32_t technique = render::getParameterHandle(L"Default");
	shader->addTechnique(technique).combinations.push_back({ 0, Ref<render::IProgram>(program) });
	shader->setTechnique(technique);
	return shader;
}

//! A static buffer of one right triangle in the top left corner of clip space, its legs `size` long.
inline Ref<render::VertexBuffer> createCornerTriangle(render::IRenderSystem* system, float size)
{
	const float triangle[3][3] = { { -1.0f, 1.0f, 0.5f }, { -1.0f + size, 1.0f, 0.5f }, { -1.0f, 1.0f - size, 0.5f } };
	Ref<render::VertexBuffer> vertices = system->createVertexBuffer({ render::VertexElement(render::DuPosition, render::DtFloat3, 0, 0) }, sizeof(triangle), false);
	if (!vertices)
		return nullptr;
	void* locked = vertices->lock();
	if (!locked)
		return nullptr;
	std::memcpy(locked, triangle, sizeof(triangle));
	vertices->unlock();
	return vertices;
}

}
