#include "ShaderFixture.h"

#include <cstring>

namespace
{

// Shows TEXCOORD0 as the colour, whatever its type in the declaration.
const char* AttributeVertex = R"(
struct InputData
{
	float3 Position : POSITION0;
	float4 Value : TEXCOORD0;
};
struct OutputData
{
	float4 Attr0 : TEXCOORD0;
	float4 Position : POSITION0;
};
void main(InputData i, out OutputData o)
{
	o.Attr0 = i.Value;
	o.Position = float4(i.Position, 1.0f);
}
)";

// Reads each usage the engine's declarations use, declared in another order than the vertex data.
const char* UsageVertex = R"(
struct InputData
{
	float4 Color : COLOR1;
	float3 Binormal : BINORMAL0;
	float2 Custom : TEXCOORD3;
	float3 Tangent : TANGENT0;
	float3 Normal : NORMAL0;
	float3 Position : POSITION0;
};
struct OutputData
{
	float4 Attr0 : TEXCOORD0;
	float4 Position : POSITION0;
};
void main(InputData i, out OutputData o)
{
	o.Attr0 = float4(i.Normal.x, i.Tangent.x, i.Binormal.x, i.Color.a * i.Custom.y);
	o.Position = float4(i.Position, 1.0f);
}
)";

const char* VolumePixel = R"(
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
	o.Color0 = tex3D(sampler_0, float3(i.Attr1.xy, 0.75f));
}
)";

class VertexFormatTest : public ShaderFixture
{
protected:
	// Draws a full-target quad of 16-byte-aligned vertices: position, then the value bytes at offset 12.
	Bytes drawValue(BYTE type, const std::vector<BYTE>& value)
	{
		const D3DVERTEXELEMENT9 elements[] = {
			{ 0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0 },
			{ 0, 12, type, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0 },
			D3DDECL_END(),
		};
		IDirect3DVertexDeclaration9* declaration = nullptr;
		EXPECT_EQ(m_device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
		EXPECT_EQ(m_device->SetVertexDeclaration(declaration), D3D_OK);
		const float corners[4][2] = { { -1, 1 }, { 1, 1 }, { -1, -1 }, { 1, -1 } };
		std::vector<BYTE> vertices(4 * 32, 0);
		for (int v = 0; v < 4; ++v)
		{
			const float position[3] = { corners[v][0], corners[v][1], 0.5f };
			std::memcpy(&vertices[v * 32], position, 12);
			std::memcpy(&vertices[v * 32 + 12], value.data(), value.size());
		}
		clear(D3DCOLOR_ARGB(0x12, 0x34, 0x56, 0x78));
		EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices.data(), 32), D3D_OK);
		m_device->SetVertexDeclaration(m_declaration);
		declaration->Release();
		return pixel(readBackBuffer(), 20, 20);
	}

	template <class T>
	static std::vector<BYTE> bytes(std::initializer_list<T> values)
	{
		std::vector<BYTE> out(values.size() * sizeof(T));
		std::memcpy(out.data(), std::data(values), out.size());
		return out;
	}
};

TEST_F(VertexFormatTest, EveryDeclarationTypeReadsAsDirect3DReadsIt)
{
	use(AttributeVertex, ColorPixelShader);
	const BYTE q = unorm(0.4f);
	struct Case
	{
		BYTE type;
		std::vector<BYTE> data;
		Bytes expected;
	};
	const Case cases[] = {
		{ D3DDECLTYPE_FLOAT1, bytes<float>({ 0.4f }), bgra(q, 0, 0, 0xFF) },
		{ D3DDECLTYPE_FLOAT2, bytes<float>({ 0.4f, 1.0f }), bgra(q, 0xFF, 0, 0xFF) },
		{ D3DDECLTYPE_FLOAT3, bytes<float>({ 0.0f, 0.4f, 1.0f }), bgra(0, q, 0xFF, 0xFF) },
		{ D3DDECLTYPE_FLOAT4, bytes<float>({ 0.4f, 0.0f, 1.0f, 0.4f }), bgra(q, 0, 0xFF, q) },
		{ D3DDECLTYPE_D3DCOLOR, bytes<DWORD>({ 0x80402010 }), bgra(0x40, 0x20, 0x10, 0x80) },
		{ D3DDECLTYPE_UBYTE4, bytes<BYTE>({ 1, 0, 1, 0 }), bgra(0xFF, 0, 0xFF, 0) },
		{ D3DDECLTYPE_UBYTE4N, bytes<BYTE>({ 0x10, 0x20, 0x30, 0x40 }), bgra(0x10, 0x20, 0x30, 0x40) },
		{ D3DDECLTYPE_SHORT2, bytes<SHORT>({ 1, 0 }), bgra(0xFF, 0, 0, 0xFF) },
		{ D3DDECLTYPE_SHORT4, bytes<SHORT>({ 0, 1, 0, 1 }), bgra(0, 0xFF, 0, 0xFF) },
		{ D3DDECLTYPE_SHORT2N, bytes<SHORT>({ 13107, 32767 }), bgra(q, 0xFF, 0, 0xFF) },
		{ D3DDECLTYPE_SHORT4N, bytes<SHORT>({ 13107, -32767, 32767, 32767 }), bgra(q, 0, 0xFF, 0xFF) },
		{ D3DDECLTYPE_USHORT2N, bytes<WORD>({ 26214, 65535 }), bgra(q, 0xFF, 0, 0xFF) },
		{ D3DDECLTYPE_FLOAT16_2, bytes<WORD>({ 0x3666, 0x3C00 }), bgra(q, 0xFF, 0, 0xFF) },
		{ D3DDECLTYPE_FLOAT16_4, bytes<WORD>({ 0x3C00, 0x0000, 0x3666, 0x3C00 }), bgra(0xFF, 0, q, 0xFF) },
	};
	for (const Case& c : cases)
		EXPECT_EQ(drawValue(c.type, c.data), c.expected) << "type " << int(c.type);
	EXPECT_EQ(D3DXGetDeclVertexSize(TestVertexElements, 1), 0u);
}

TEST_F(VertexFormatTest, InputsMeetTheirElementsBySemanticWith32BitIndices)
{
	use(UsageVertex, ColorPixelShader);
	struct Vertex
	{
		float position[3];
		float normal[3];
		float tangent[3];
		float binormal[3];
		D3DCOLOR color;
		float custom[2];
	};
	const D3DVERTEXELEMENT9 elements[] = {
		{ 0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0 },
		{ 0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0 },
		{ 0, 24, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0 },
		{ 0, 36, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0 },
		{ 0, 48, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 1 },
		{ 0, 52, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 3 },
		D3DDECL_END(),
	};
	ASSERT_EQ(D3DXGetDeclVertexSize(elements, 0), sizeof(Vertex));
	IDirect3DVertexDeclaration9* declaration = nullptr;
	ASSERT_EQ(m_device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
	ASSERT_EQ(m_device->SetVertexDeclaration(declaration), D3D_OK);

	const float corners[4][2] = { { -1, 1 }, { 1, 1 }, { -1, -1 }, { 1, -1 } };
	IDirect3DVertexBuffer9* buffer = nullptr;
	ASSERT_EQ(m_device->CreateVertexBuffer(4 * sizeof(Vertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer, nullptr),
		D3D_OK);
	Vertex* vertices = nullptr;
	ASSERT_EQ(buffer->Lock(0, 0, reinterpret_cast<void**>(&vertices), D3DLOCK_DISCARD), D3D_OK);
	for (int v = 0; v < 4; ++v)
		vertices[v] = { { corners[v][0], corners[v][1], 0.5f }, { 0.2f, 0, 0 }, { 0.4f, 0, 0 }, { 0.6f, 0, 0 }, 0xFF000000, { 0, 0.8f } };
	ASSERT_EQ(buffer->Unlock(), D3D_OK);
	IDirect3DIndexBuffer9* indices = nullptr;
	ASSERT_EQ(m_device->CreateIndexBuffer(6 * 4, D3DUSAGE_WRITEONLY, D3DFMT_INDEX32, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
	DWORD* list = nullptr;
	ASSERT_EQ(indices->Lock(0, 0, reinterpret_cast<void**>(&list), 0), D3D_OK);
	const DWORD order[6] = { 0, 1, 2, 2, 1, 3 };
	std::memcpy(list, order, sizeof(order));
	ASSERT_EQ(indices->Unlock(), D3D_OK);

	clear(D3DCOLOR_ARGB(0xFF, 0, 0, 0));
	ASSERT_EQ(m_device->SetStreamSource(0, buffer, 0, sizeof(Vertex)), D3D_OK);
	ASSERT_EQ(m_device->SetIndices(indices), D3D_OK);
	ASSERT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
	EXPECT_EQ(pixel(readBackBuffer(), 50, 12), bgra(unorm(0.2f), unorm(0.4f), unorm(0.6f), unorm(0.8f)));

	m_device->SetStreamSource(0, nullptr, 0, 0);
	m_device->SetIndices(nullptr);
	m_device->SetVertexDeclaration(m_declaration);
	declaration->Release();
	buffer->Release();
	indices->Release();
}

TEST_F(VertexFormatTest, PointsAndLinesLandOnDirect3DPixels)
{
	use(PassVertexShader, ColorPixelShader);
	const D3DCOLOR white = D3DCOLOR_ARGB(0xFF, 0xFF, 0xFF, 0xFF);
	auto at = [&](float x, float y) { return TestVertex { clipX(x), clipY(y), 0.5f, white, 0, 0 }; };
	const TestVertex points[2] = { at(5, 5), at(60, 2) };
	const TestVertex lines[4] = { at(2, 10), at(20, 10), at(2, 30), at(2, 40) };
	const TestVertex strip[3] = { at(40, 50), at(50, 50), at(50, 60) };

	clear(D3DCOLOR_ARGB(0xFF, 0, 0, 0));
	ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_POINTLIST, 2, points, sizeof(TestVertex)), D3D_OK);
	ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_LINELIST, 2, lines, sizeof(TestVertex)), D3D_OK);
	ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_LINESTRIP, 2, strip, sizeof(TestVertex)), D3D_OK);
	std::vector<BYTE> pixels = readBackBuffer();
	auto lit = [&](UINT x, UINT y) { return pixel(pixels, x, y)[0] == 0xFF; };
	EXPECT_TRUE(lit(5, 5));
	EXPECT_FALSE(lit(4, 5));
	EXPECT_FALSE(lit(5, 4));
	EXPECT_TRUE(lit(60, 2));
	EXPECT_TRUE(lit(10, 10));
	EXPECT_FALSE(lit(10, 9));
	EXPECT_FALSE(lit(10, 11));
	EXPECT_TRUE(lit(2, 35));
	EXPECT_TRUE(lit(45, 50));
	EXPECT_TRUE(lit(50, 55));
	EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPRIMITIVETYPE(0), 1, points, sizeof(TestVertex)), D3DERR_INVALIDCALL);
}

TEST_F(VertexFormatTest, VolumeTextureSlicesAreSampledByDepth)
{
	IDirect3DVolumeTexture9* volume = nullptr;
	ASSERT_EQ(m_device->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
	D3DLOCKED_BOX box;
	ASSERT_EQ(volume->LockBox(0, &box, nullptr, 0), D3D_OK);
	EXPECT_EQ(box.RowPitch, 8);
	EXPECT_EQ(box.SlicePitch, 16);
	for (int slice = 0; slice < 2; ++slice)
		for (int texel = 0; texel < 4; ++texel)
		{
			D3DCOLOR c = slice == 0 ? D3DCOLOR_ARGB(0xFF, 0xFF, 0, 0) : D3DCOLOR_ARGB(0xFF, 0, 0, 0xFF);
			std::memcpy(static_cast<BYTE*>(box.pBits) + slice * box.SlicePitch + texel * 4, &c, 4);
		}
	ASSERT_EQ(volume->UnlockBox(0), D3D_OK);
	D3DVOLUME_DESC desc;
	ASSERT_EQ(volume->GetLevelDesc(0, &desc), D3D_OK);
	EXPECT_EQ(desc.Depth, 2u);
	use(PassVertexShader, VolumePixel);
	ASSERT_EQ(m_device->SetTexture(0, volume), D3D_OK);
	ASSERT_EQ(drawStrip(fullQuad(0)), D3D_OK);
	EXPECT_EQ(pixel(readBackBuffer(), 30, 30), bgra(0, 0, 0xFF, 0xFF));
	ASSERT_EQ(m_device->SetTexture(0, nullptr), D3D_OK);
	volume->Release();
}

TEST_F(VertexFormatTest, DepthFormatsMakeSurfacesWithTheirStencil)
{
	struct Case
	{
		D3DFORMAT format;
		bool stencil;
	};
	const Case cases[] = { { D3DFMT_D16, false }, { D3DFMT_D15S1, true }, { D3DFMT_D24X8, false }, { D3DFMT_D24S8, true },
		{ D3DFMT_D24X4S4, true }, { D3DFMT_D32, false } };
	for (const Case& c : cases)
	{
		IDirect3DSurface9* depth = nullptr;
		ASSERT_EQ(m_device->CreateDepthStencilSurface(Size, Size, c.format, D3DMULTISAMPLE_NONE, 0, TRUE, &depth, nullptr), D3D_OK);
		ASSERT_EQ(m_device->SetDepthStencilSurface(depth), D3D_OK);
		EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | (c.stencil ? D3DCLEAR_STENCIL : 0), 0, 0.5f, 1), D3D_OK);
		D3DSURFACE_DESC desc;
		ASSERT_EQ(depth->GetDesc(&desc), D3D_OK);
		EXPECT_EQ(desc.Format, c.format);
		EXPECT_EQ(desc.Usage, D3DUSAGE_DEPTHSTENCIL);
		ASSERT_EQ(m_device->SetDepthStencilSurface(nullptr), D3D_OK);
		depth->Release();
	}
	IDirect3DSurface9* notDepth = nullptr;
	EXPECT_EQ(m_device->CreateDepthStencilSurface(Size, Size, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &notDepth, nullptr),
		D3DERR_INVALIDCALL);
}

}
