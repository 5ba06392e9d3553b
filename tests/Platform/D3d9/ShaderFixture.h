#pragma once

#include "DeviceFixture.h"

#include <cmath>
#include <cstring>

// Vertices in clip space with a colour and texture coordinates, the layout the
// test shaders read; and small shader pairs in the style the engine generates.
struct TestVertex
{
	float x, y, z;
	D3DCOLOR color;
	float u, v;
};

inline const D3DVERTEXELEMENT9 TestVertexElements[] = {
	{ 0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0 },
	{ 0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0 },
	{ 0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0 },
	D3DDECL_END(),
};

// Passes position, colour and coordinates through.
inline const char* PassVertexShader = R"(
uniform float2 _dx9_targetSize : register(c0);
struct InputData
{
	float3 Position : POSITION0;
	float4 Color : COLOR0;
	float2 Uv : TEXCOORD0;
};
struct OutputData
{
	float4 Attr0 : TEXCOORD0;
	float4 Attr1 : TEXCOORD1;
	float4 Position : POSITION0;
};
void main(InputData i, out OutputData o)
{
	o = (OutputData)0;
	o.Attr0 = i.Color;
	o.Attr1 = float4(i.Uv, 0.0f, 1.0f);
	o.Position = float4(i.Position, 1.0f);
}
)";

// The interpolated vertex colour.
inline const char* ColorPixelShader = R"(
struct InputData
{
	float4 Attr0 : TEXCOORD0;
};
struct OutputData
{
	float4 Color0 : COLOR0;
};
void main(InputData i, out OutputData o)
{
	o = (OutputData)0;
	o.Color0 = i.Attr0;
}
)";

// The texture of sampler 0 at the interpolated coordinates.
inline const char* TexturePixelShader = R"(
sampler sampler_0 : register(s0);
struct InputData
{
	float4 Attr1 : TEXCOORD1;
};
struct OutputData
{
	float4 Color0 : COLOR0;
};
void main(InputData i, out OutputData o)
{
	o = (OutputData)0;
	o.Color0 = tex2D(sampler_0, i.Attr1.xy);
}
)";

class ShaderFixture : public DeviceFixture
{
protected:
	void SetUp() override
	{
		DeviceFixture::SetUp();
		ASSERT_EQ(m_device->CreateVertexDeclaration(TestVertexElements, &m_declaration), D3D_OK);
		ASSERT_EQ(m_device->SetVertexDeclaration(m_declaration), D3D_OK);
	}

	void TearDown() override
	{
		if (m_device)
		{
			m_device->SetVertexDeclaration(nullptr);
			m_device->SetVertexShader(nullptr);
			m_device->SetPixelShader(nullptr);
			for (DWORD stage : { 0u, 1u, D3DVERTEXTEXTURESAMPLER0 })
				m_device->SetTexture(stage, nullptr);
		}
		if (m_declaration)
			m_declaration->Release();
		DeviceFixture::TearDown();
	}

	// Screen x in Direct3D pixels (pixel centres at integers) to clip space.
	static float clipX(float x) { return x / (Size / 2.0f) - 1.0f; }
	static float clipY(float y) { return 1.0f - y / (Size / 2.0f); }

	// A rectangle between two corners, as a triangle strip wound clockwise on screen.
	static std::array<TestVertex, 4> quad(float left, float top, float right, float bottom, D3DCOLOR color, float u0 = 0.0f,
		float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f)
	{
		return { TestVertex { left, top, 0.5f, color, u0, v0 }, TestVertex { right, top, 0.5f, color, u1, v0 },
			TestVertex { left, bottom, 0.5f, color, u0, v1 }, TestVertex { right, bottom, 0.5f, color, u1, v1 } };
	}

	static std::array<TestVertex, 4> fullQuad(D3DCOLOR color) { return quad(-1.0f, 1.0f, 1.0f, -1.0f, color); }

	void use(const char* vertexSource, const char* pixelSource)
	{
		IDirect3DVertexShader9* vs = vertexShader(vertexSource);
		IDirect3DPixelShader9* ps = pixelShader(pixelSource);
		ASSERT_NE(vs, nullptr);
		ASSERT_NE(ps, nullptr);
		EXPECT_EQ(m_device->SetVertexShader(vs), D3D_OK);
		EXPECT_EQ(m_device->SetPixelShader(ps), D3D_OK);
		vs->Release();
		ps->Release();
	}

	HRESULT drawStrip(const std::array<TestVertex, 4>& vertices)
	{
		return m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices.data(), sizeof(TestVertex));
	}

	// A managed A8R8G8B8 texture filled from texels given as 0xAARRGGBB.
	IDirect3DTexture9* texture(UINT width, UINT height, const std::vector<D3DCOLOR>& texels)
	{
		IDirect3DTexture9* t = nullptr;
		EXPECT_EQ(m_device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
		if (!t)
			return nullptr;
		D3DLOCKED_RECT locked;
		EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
		for (UINT y = 0; y < height; ++y)
			std::memcpy(static_cast<BYTE*>(locked.pBits) + y * UINT(locked.Pitch), &texels[y * width], width * 4);
		EXPECT_EQ(t->UnlockRect(0), D3D_OK);
		return t;
	}

	void clear(D3DCOLOR color)
	{
		ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0), D3D_OK);
	}

	static BYTE unorm(float v) { return BYTE(std::lround(v * 255.0f)); }

	IDirect3DVertexDeclaration9* m_declaration = nullptr;
};

using Bytes = std::array<BYTE, 4>;

// Bytes of an A8R8G8B8 pixel in memory order.
inline Bytes bgra(BYTE r, BYTE g, BYTE b, BYTE a)
{
	return { b, g, r, a };
}
