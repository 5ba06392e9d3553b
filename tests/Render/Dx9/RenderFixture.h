/*
 * Gives Direct3D 9 render tests a working render system, small shaders and a quad, so that a test
 * can draw one frame and compare the bytes that come back. Shader text is compiled and wrapped by
 * hand into a program resource, from which the render system makes a program. The fixture holds
 * the render system and its view for the length of one test. A frame goes through that view into a
 * target set, and the set is then read back and checked pixel by pixel.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Settings/PropertyString.h"
#include "Core/Settings/Settings.h"
#include "Platform/D3d9/D3dx9.h"
#include "Platform/Win32/Win32Window.h"
#include "Render/Dx9/ProgramResourceDx9.h"
#include "Render/Dx9/Win32/RenderSystemWin32.h"
#include "Render/IRenderSystem.h"
#include "Render/IRenderView.h"
#include "Render/ParameterHandle.h"

namespace korvane::render::test
{

// Position and a three-component texture coordinate, the layout the test shaders read.
struct Vertex
{
	float x, y, z;
	float u, v, w;
};

inline VertexElements vertexLayout()
{
	// The second element starts at byte 12, after three 4-byte floats of position; these offsets
	// must follow any change to Vertex.
	return { VertexElement(DuPosition, DtFloat3, 0, 0), VertexElement(DuCustom, DtFloat3, 12, 0) };
}

// Positions pass through untransformed with w = 1, so corners at -1 and 1 land on the viewport's
// edges without a matrix.
inline const char* PassVertexShader = R"(
struct InputData
{
	float3 Position : POSITION0;
	float3 Uvw : TEXCOORD0;
};
struct OutputData
{
	float4 Uvw : TEXCOORD0;
	float4 Position : POSITION0;
};
void main(InputData i, out OutputData o)
{
	o.Uvw = float4(i.Uvw, 1.0f);
	o.Position = float4(i.Position, 1.0f);
}
)";

// The colour parameter "Color" in register c1.
inline const char* ColorPixelShader = R"(
uniform float4 Color : register(c1);
float4 main(float4 uvw : TEXCOORD0) : COLOR0
{
	return Color;
}
)";

inline const char* TexturePixelShader = R"(
sampler2D Texture : register(s0);
float4 main(float4 uvw : TEXCOORD0) : COLOR0
{
	return tex2D(Texture, uvw.xy);
}
)";

// The coordinate is a direction here, so a quad with the same one at every corner samples a single
// point of the cube.
inline const char* CubePixelShader = R"(
samplerCUBE Texture : register(s0);
float4 main(float4 uvw : TEXCOORD0) : COLOR0
{
	return texCUBE(Texture, uvw.xyz);
}
)";

// The third coordinate picks the depth in the volume, which is why createQuad takes a w.
inline const char* VolumePixelShader = R"(
sampler3D Texture : register(s0);
float4 main(float4 uvw : TEXCOORD0) : COLOR0
{
	return tex3D(Texture, uvw.xyz);
}
)";

// Reports a failed compile with EXPECT, because gtest's ASSERT macros can't be used in a function
// that returns a value. The test is marked as failed, with the compiler's own text, and goes on.
inline ComRef<ID3DXBuffer> compileShader(const char* source, const char* profile)
{
	ComRef<ID3DXBuffer> code;
	ComRef<ID3DXBuffer> errors;
	HRESULT hr = D3DXCompileShader(source, UINT(std::strlen(source)), nullptr, nullptr, "main", profile, 0, code.getAssignable(),
		errors.getAssignable(), nullptr);
	EXPECT_EQ(hr, D3D_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
	return code;
}

// A program resource as the compiler makes one: a colour parameter in c1 or a texture on stage 0.
inline Ref<ProgramResourceDx9> makeProgramResource(const char* pixelShader, uint32_t pixelHash)
{
	Ref<ProgramResourceDx9> resource = new ProgramResourceDx9();
	resource->vertexShader = compileShader(PassVertexShader, "vs_3_0");
	resource->pixelShader = compileShader(pixelShader, "ps_3_0");
	// Every resource made here shares the one vertex shader and so its hash. The pixel hash comes
	// from the caller: the tests pass 2 for the texture shader and 3 for the colour shader.
	resource->vertexShaderHash = 1;
	resource->pixelShaderHash = pixelHash;
	// Compares pointers, not text. Pass the named constant itself: a copy of the same source held
	// elsewhere would be described as a texture program.
	if (pixelShader == ColorPixelShader)
	{
		resource->pixelScalars.push_back({ 1, 1, 0, 4 });
		resource->scalarParameterMap[L"Color"] = 0;
		// One four-component colour: its data starts at 0 and takes up 4 scalars.
		resource->scalarParameterDataSize = 4;
	}
	else
	{
		resource->pixelSamplers.push_back({ 0, 0 });
		resource->textureParameterMap[L"Texture"] = 0;
		resource->textureParameterDataSize = 1;
		// Point sampling without mip levels returns texels unblended, which the exact byte
		// comparisons rely on.
		resource->state.setSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
		resource->state.setSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
		resource->state.setSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
	}
	// With depth testing and culling off, the quad is drawn whatever the depth buffer holds and
	// whichever way its triangles wind.
	resource->state.setRenderState(D3DRS_ZENABLE, 0);
	resource->state.setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
	return resource;
}

// A quad over the whole target as a strip, every corner with the same texture coordinate
// unless uv spans are given.
inline void writeQuad(Vertex* vertices, float u0, float v0, float u1, float v1, float w)
{
	// Strip order: top left, top right, bottom left, bottom right. The v0 edge is at the top of
	// the target.
	vertices[0] = { -1.0f, 1.0f, 0.5f, u0, v0, w };
	vertices[1] = { 1.0f, 1.0f, 0.5f, u1, v0, w };
	vertices[2] = { -1.0f, -1.0f, 0.5f, u0, v1, w };
	vertices[3] = { 1.0f, -1.0f, 0.5f, u1, v1, w };
}

// A render system made by its type name from the settings, with a 64 × 64 default view.
class RenderFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Switches are reset before the system is created, since creation already depends on them.
		d3d9::resetSwitches();
		// The test names the class once so that the linker keeps its type record.
		forceLinkType(RenderSystemWin32::getClassTypeInfo());
		Ref<Settings> settings = new Settings();
		settings->setProperty<PropertyString>(L"Render.Type", L"korvane.render.RenderSystemWin32");
		m_renderSystem = checkedCast<IRenderSystem>(
			TypeInfo::createInstanceByName(settings->getProperty<PropertyString>(L"Render.Type")).ptr());
		// A failed assertion here ends SetUp and skips the test body, but TearDown still runs;
		// hence its null checks.
		ASSERT_TRUE(m_renderSystem);
		RenderSystemCreateDesc desc;
		desc.windowTitle = L"Halvorn";
		desc.mipBias = -0.4f;
		desc.maxAnisotropy = 1;
		ASSERT_TRUE(m_renderSystem->create(desc));
		if (openView())
		{
			m_view = m_renderSystem->createRenderView(defaultDesc());
			ASSERT_TRUE(m_view);
		}
	}

	void TearDown() override
	{
		// The view is closed and released before the system it came from is destroyed.
		if (m_view)
			m_view->close();
		m_view = nullptr;
		if (m_renderSystem)
			m_renderSystem->destroy();
		m_renderSystem = nullptr;
		// Destroying the window posts the quit message; the next test starts with an empty queue.
		MSG message;
		while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
			;
		d3d9::resetSwitches();
	}

	// An override that returns false leaves m_view null, and drawFrame can't be used then.
	virtual bool openView() const { return true; }

	static RenderViewDefaultDesc defaultDesc()
	{
		RenderViewDefaultDesc desc;
		desc.depthBits = 16;
		desc.stencilBits = 4;
		desc.multiSample = 0;
		desc.waitVBlank = false;
		desc.displayMode.width = 64;
		desc.displayMode.height = 64;
		desc.fullScreen = false;
		return desc;
	}

	// The cast is unchecked; it holds because SetUp creates the system under this class's type
	// name.
	RenderSystemWin32* system() const { return static_cast<RenderSystemWin32*>(m_renderSystem.ptr()); }

	Ref<RenderTargetSet> createTargetSet(int32_t width, int32_t height, TextureFormat format, int32_t multiSample = 0,
		bool depthStencil = false)
	{
		RenderTargetSetCreateDesc desc;
		desc.count = 1;
		desc.width = width;
		desc.height = height;
		desc.multiSample = multiSample;
		desc.depthStencil = depthStencil;
		desc.targets[0] = format;
		return m_renderSystem->createRenderTargetSet(desc);
	}

	Ref<IProgram> createProgram(const char* pixelShader, uint32_t pixelHash)
	{
		Ref<ProgramResourceDx9> resource = makeProgramResource(pixelShader, pixelHash);
		return m_renderSystem->createProgram(resource);
	}

	// A static strip over the whole target.
	Ref<VertexBuffer> createQuad(float u0 = 0.0f, float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f, float w = 0.0f)
	{
		Ref<VertexBuffer> buffer = m_renderSystem->createVertexBuffer(vertexLayout(), 4 * sizeof(Vertex), false);
		if (!buffer)
			return nullptr;
		auto* vertices = static_cast<Vertex*>(buffer->lock());
		if (!vertices)
			return nullptr;
		writeQuad(vertices, u0, v0, u1, v1, w);
		buffer->unlock();
		return buffer;
	}

	static Primitives strip()
	{
		Primitives primitives;
		primitives.type = PtTriangleStrip;
		primitives.count = 2;
		return primitives;
	}

	// One frame: target 0 of the set cleared, then one draw into it.
	void drawFrame(RenderTargetSet* set, IProgram* program, VertexBuffer* vertices, IndexBuffer* indices, const Primitives& primitives,
		const Color4f& clearColor = Color4f())
	{
		// An assertion that fails in here returns from drawFrame only; the calling test carries
		// on.
		ASSERT_TRUE(m_view->begin());
		ASSERT_TRUE(m_view->begin(set, 0, false));
		m_view->clear(ClearColor, &clearColor, 1.0f, 0);
		m_view->setProgram(program);
		m_view->setVertexBuffer(vertices);
		m_view->setIndexBuffer(indices);
		m_view->draw(primitives);
		// The first end closes the target set and the second closes the view's frame, in reverse
		// order of the two begins.
		m_view->end();
		m_view->end();
		m_view->present();
	}

	// A triangle list shares no corners between triangles, so the index buffer needs six indices
	// for the two.
	static Primitives indexedQuad()
	{
		Primitives primitives;
		primitives.type = PtTriangles;
		primitives.indexed = true;
		primitives.count = 2;
		primitives.maxIndex = 4;
		return primitives;
	}

	// Reads target 0 of a set as bytes B, G, R, A per pixel.
	static std::vector<uint8_t> readTarget(RenderTargetSet* set)
	{
		// The 0xCD filling keeps a read that writes nothing from passing as black. The buffer has
		// room for 4 bytes a pixel, which suits 8-bit four-channel targets.
		std::vector<uint8_t> pixels(size_t(set->getWidth()) * size_t(set->getHeight()) * 4, 0xCD);
		EXPECT_TRUE(set->read(0, pixels.data()));
		return pixels;
	}

	static void expectEveryPixel(const std::vector<uint8_t>& pixels, uint8_t b, uint8_t g, uint8_t r, uint8_t a)
	{
		// Stops at the first wrong pixel, so a bad image gives one message and not one for each
		// pixel. An empty buffer passes with nothing compared.
		for (size_t i = 0; i + 4 <= pixels.size(); i += 4)
		{
			ASSERT_EQ(pixels[i + 0], b) << "pixel " << i / 4;
			ASSERT_EQ(pixels[i + 1], g) << "pixel " << i / 4;
			ASSERT_EQ(pixels[i + 2], r) << "pixel " << i / 4;
			ASSERT_EQ(pixels[i + 3], a) << "pixel " << i / 4;
		}
	}

	Ref<IRenderSystem> m_renderSystem;
	Ref<IRenderView> m_view;
};

}
