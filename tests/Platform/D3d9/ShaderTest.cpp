/*
 * Checks the shader path of the Direct3D 9 layer from source text to drawn pixels. HLSL is
 * compiled through the D3DX entry points, the constant tables and byte code are inspected, and the
 * shaders then draw into a back buffer that is read back and compared byte by byte. The drawing
 * tests follow one path: bind a shader pair, set constants or textures, clear to a known colour,
 * draw, read back. Expected colours are picked so that a wrong register, face, texel or winding
 * gives a visibly different pixel. Other tests damage or cut the byte code and expect it to be
 * refused.
 */
#include "Platform/D3d9/ShaderCode.h"
#include "ShaderFixture.h"

#include <cstring>
#include <map>

namespace
{

// A pair in the engine's style: register(cN) uniforms, a float4x4 and a float4x3
// with mul, a float4 array, samplers read with tex2Dlod (vertex), tex2D and
// texCUBE (pixel, on an untyped sampler), clip; the vertex outputs declared
// in another order than the pixel inputs.
const char* FullVertexShader = R"(
uniform float2 _dx9_targetSize : register(c0);
uniform float4x4 g_transform : register(c4);
uniform float4x3 g_offset : register(c10);
uniform float4 g_tints[3] : register(c130);
uniform float g_unused : register(c20);
sampler sampler_0 : register(s0);
struct InputData
{
	float3 Position : POSITION0;
	float4 Color : COLOR0;
	float2 Uv : TEXCOORD0;
};
struct OutputData
{
	float4 Attr1 : TEXCOORD1;
	float4 Attr0 : TEXCOORD0;
	float4 Position : POSITION0;
};
void main(InputData i, out OutputData o)
{
	o = (OutputData)0;
	float4 p = mul(float4(i.Position, 1.0f), g_transform);
	p.xyz += mul(float4(i.Position, 1.0f), g_offset);
	o.Position = p;
	o.Attr0 = i.Color * g_tints[1] + tex2Dlod(sampler_0, float4(i.Uv, 0.0f, 0.0f));
	o.Attr1 = float4(i.Uv, 0.0f, 1.0f);
}
)";

// The discard test uses Attr1.x, the interpolated u coordinate. The cube is looked up in the fixed
// direction (1, 0, 0), so its +X face is the one that contributes.
const char* FullPixelShader = R"(
uniform float2 _dx9_targetSize : register(c0);
uniform float4 g_scale : register(c5);
sampler sampler_0 : register(s0);
sampler sampler_1 : register(s1);
struct InputData
{
	float4 Attr0 : TEXCOORD0;
	float4 Attr1 : TEXCOORD1;
};
struct OutputData
{
	float4 Color0 : COLOR0;
};
void main(InputData i, out OutputData o)
{
	o = (OutputData)0;
	clip(i.Attr1.x - 0.2f);
	o.Color0 = i.Attr0 * g_scale + tex2D(sampler_0, i.Attr1.xy) + texCUBE(sampler_1, float3(1.0f, 0.0f, 0.0f));
}
)";

// The part of a D3DXCONSTANT_DESC that the tests compare, without the name, which is the key of
// the map.
struct ExpectedConstant
{
	D3DXREGISTER_SET set;
	UINT index;
	// Counted in registers, not in elements: a column-major float4x3 takes 3, one per column,
	// though it has 4 rows.
	UINT count;
	D3DXPARAMETER_CLASS parameterClass;
	D3DXPARAMETER_TYPE type;
	UINT rows;
	UINT columns;
	// 1 for anything that is not an array; g_tints[3] gives 3.
	UINT elements;
};

// Collects the top-level constants of a table by name, so that tests need not depend on their
// order. The Name pointers in the copied descriptions are the ones the table handed out, so the
// callers keep the table until they are done with the map.
std::map<std::string, D3DXCONSTANT_DESC> constants(ID3DXConstantTable* table)
{
	std::map<std::string, D3DXCONSTANT_DESC> result;
	D3DXCONSTANTTABLE_DESC desc;
	EXPECT_EQ(table->GetDesc(&desc), D3D_OK);
	for (UINT i = 0; i < desc.Constants; ++i)
	{
		D3DXHANDLE handle = table->GetConstant(nullptr, i);
		D3DXCONSTANT_DESC c;
		// In: how many descriptions fit into c. Out: how many there were.
		UINT count = 1;
		EXPECT_EQ(table->GetConstantDesc(handle, &c, &count), D3D_OK);
		result[c.Name] = c;
	}
	return result;
}

// The size comparison catches constants that should have been left out, the loop catches those
// that are missing or wrong. A failed ASSERT returns from this helper alone; the calling test goes
// on and releases its table.
void expectConstants(ID3DXConstantTable* table, const std::map<std::string, ExpectedConstant>& expected)
{
	std::map<std::string, D3DXCONSTANT_DESC> actual = constants(table);
	EXPECT_EQ(actual.size(), expected.size());
	for (const auto& [name, e] : expected)
	{
		auto it = actual.find(name);
		ASSERT_NE(it, actual.end()) << name;
		const D3DXCONSTANT_DESC& c = it->second;
		EXPECT_EQ(c.RegisterSet, e.set) << name;
		EXPECT_EQ(c.RegisterIndex, e.index) << name;
		EXPECT_EQ(c.RegisterCount, e.count) << name;
		EXPECT_EQ(c.Class, e.parameterClass) << name;
		EXPECT_EQ(c.Type, e.type) << name;
		EXPECT_EQ(c.Rows, e.rows) << name;
		EXPECT_EQ(c.Columns, e.columns) << name;
		EXPECT_EQ(c.Elements, e.elements) << name;
	}
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class ShaderTest : public ShaderFixture
{
};

// Register numbers must be those written in the source, as callers set constants by them. An array
// is listed in full: the shader reads g_tints[1] alone, yet the entry starts at 130 and covers 3
// registers.
TEST_F(ShaderTest, ConstantTablesGiveDirect3DRegisters)
{
	ID3DXConstantTable* table = nullptr;
	compile(FullVertexShader, "main", "vs_3_0", &table);
	ASSERT_NE(table, nullptr);
	// Unused constants (g_unused, the target size) are left out, as the Direct3D 9 compiler does.
	expectConstants(table, {
							   { "g_transform", { D3DXRS_FLOAT4, 4, 4, D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 4, 4, 1 } },
							   { "g_offset", { D3DXRS_FLOAT4, 10, 3, D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 4, 3, 1 } },
							   { "g_tints", { D3DXRS_FLOAT4, 130, 3, D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 3 } },
							   { "sampler_0", { D3DXRS_SAMPLER, 0, 1, D3DXPC_OBJECT, D3DXPT_SAMPLER2D, 1, 1, 1 } },
						   });
	table->Release();

	compile(FullPixelShader, "main", "ps_3_0", &table);
	ASSERT_NE(table, nullptr);
	// Both samplers are declared without a type; the table has to take it from the use, so tex2D
	// gives SAMPLER2D and texCUBE gives SAMPLERCUBE.
	expectConstants(table, {
							   { "g_scale", { D3DXRS_FLOAT4, 5, 1, D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 1 } },
							   { "sampler_0", { D3DXRS_SAMPLER, 0, 1, D3DXPC_OBJECT, D3DXPT_SAMPLER2D, 1, 1, 1 } },
							   { "sampler_1", { D3DXRS_SAMPLER, 1, 1, D3DXPC_OBJECT, D3DXPT_SAMPLERCUBE, 1, 1, 1 } },
						   });
	table->Release();
}

// The table must travel inside the byte code: it is read back here from the code bytes, not taken
// from the compile call.
TEST_F(ShaderTest, ByteCodeCarriesTheTableAndDisassembles)
{
	std::vector<BYTE> code = compile(FullPixelShader, "main", "ps_3_0");
	ASSERT_FALSE(code.empty());
	ID3DXConstantTable* table = nullptr;
	ASSERT_EQ(D3DXGetShaderConstantTable(reinterpret_cast<const DWORD*>(code.data()), &table), D3D_OK);
	// Looking up by name and by position must lead to the same handle, not merely to an equal
	// description.
	EXPECT_EQ(table->GetConstantByName(nullptr, "g_scale"), table->GetConstant(nullptr, 0));
	// The sampler index is the register number, s1, and not the position in the table.
	EXPECT_EQ(table->GetSamplerIndex(table->GetConstantByName(nullptr, "sampler_1")), 1u);
	table->Release();

	ID3DXBuffer* listing = nullptr;
	ASSERT_EQ(D3DXDisassembleShader(reinterpret_cast<const DWORD*>(code.data()), FALSE, nullptr, &listing), D3D_OK);
	std::string text = static_cast<const char*>(listing->GetBufferPointer());
	listing->Release();
	std::size_t at = text.find("approximately");
	ASSERT_NE(at, std::string::npos);
	// "approximately" has 13 letters and a space follows, so the number starts 14 characters
	// further on. atoi stops at the first character that is not a digit.
	int slots = std::atoi(text.c_str() + at + 14);
	EXPECT_GT(slots, 0);
	EXPECT_NE(text.find("instruction slots used"), std::string::npos);

	// Begins with the ps_3_0 version token and a size word that matches its 16 bytes, so the
	// refusal has to come from the contents and not from the first word.
	const DWORD notCode[4] = { 0xFFFF0300, 16, 0, 0 };
	EXPECT_EQ(D3DXGetShaderConstantTable(notCode, &table), D3DXERR_INVALIDDATA);
	IDirect3DPixelShader9* shader = nullptr;
	EXPECT_EQ(m_device->CreatePixelShader(notCode, &shader), D3DERR_INVALIDCALL);
	// Pixel shader code handed to the vertex shader call, with nowhere to put the result, must
	// fail as well.
	EXPECT_EQ(m_device->CreateVertexShader(reinterpret_cast<const DWORD*>(code.data()), nullptr), D3DERR_INVALIDCALL);
}

TEST_F(ShaderTest, CompileFailuresReturnTheCompilerText)
{
	// The undeclared name is expected in the error text, which proves that the compiler's own
	// message gets through.
	const std::string broken = "float4 main() : COLOR0 { return missingValue; }";
	struct Case
	{
		const char* profile;
		const char* expected;
	};
	// gs_4_0 is a profile of later Direct3D versions, so here it must be refused just like the
	// made-up ps_9_9.
	const Case cases[] = { { "ps_3_0", "missingValue" }, { "ps_9_9", "invalid profile" }, { "gs_4_0", "invalid profile" } };
	for (const Case& c : cases)
	{
		ID3DXBuffer* code = nullptr;
		ID3DXBuffer* errors = nullptr;
		EXPECT_TRUE(FAILED(D3DXCompileShader(broken.c_str(), UINT(broken.size()), nullptr, nullptr, "main", c.profile, 0, &code, &errors,
			nullptr)));
		// A failed compile must leave the code pointer null, or a caller would go on to use or
		// release it.
		EXPECT_EQ(code, nullptr);
		ASSERT_NE(errors, nullptr) << c.profile;
		std::string text = static_cast<const char*>(errors->GetBufferPointer());
		EXPECT_NE(text.find(c.expected), std::string::npos) << text;
		errors->Release();
	}
	// A missing entry point is an error as well.
	const std::string fine = "float4 main() : COLOR0 { return 1; }";
	// No error buffer is passed this time, so the failure also has to work without a place for its
	// text.
	ID3DXBuffer* code = nullptr;
	EXPECT_TRUE(FAILED(D3DXCompileShader(fine.c_str(), UINT(fine.size()), nullptr, nullptr, "other", "ps_3_0", 0, &code, nullptr, nullptr)));
}

// A ps_3_0 shader may use 16 samplers, so nine must compile. The table has to report them all,
// since a caller with a lower limit can judge by nothing else.
TEST_F(ShaderTest, MoreThanEightSamplersAreListedForTheCallerToRefuse)
{
	std::string source;
	// A zero to start from, so that each term in the loop can begin with " + ".
	std::string sum = "float4(0, 0, 0, 0)";
	for (int s = 0; s < 9; ++s)
	{
		source += "sampler sampler_" + std::to_string(s) + " : register(s" + std::to_string(s) + ");\n";
		// Each sampler is really read; a declared but unused one would be left out of the table
		// and the count would fall short.
		sum += " + tex2D(sampler_" + std::to_string(s) + ", uv)";
	}
	source += "float4 main(float2 uv : TEXCOORD0) : COLOR0 { return " + sum + "; }\n";
	ID3DXConstantTable* table = nullptr;
	compile(source, "main", "ps_3_0", &table);
	ASSERT_NE(table, nullptr);
	std::map<std::string, D3DXCONSTANT_DESC> all = constants(table);
	int samplers = 0;
	for (const auto& [name, c] : all)
		if (c.RegisterSet == D3DXRS_SAMPLER)
		{
			++samplers;
			// Ties name to register: sampler_7 must sit in unit 7, so a table with the right count
			// but mixed-up units fails.
			EXPECT_EQ(name, "sampler_" + std::to_string(c.RegisterIndex));
		}
	EXPECT_EQ(samplers, 9);
	table->Release();
}

// The full route in one test: constants set by register number, a vertex texture, a 2D and a cube
// texture, and indexed drawing from buffers. Each input adds its own share to the final colour, so
// a missing one shows.
TEST_F(ShaderTest, ConstantsSetByRegisterDrawExactPixels)
{
	use(FullVertexShader, FullPixelShader);
	// Identity transform (column-major: register c4 + i holds column i), no offset.
	const float transform[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
	const float offset[12] = {};
	// The shader reads g_tints[1], which is register c131. The nines on both sides would drive the
	// colour to full if the index were off by one.
	const float tints[12] = { 9, 9, 9, 9, 0.4f, 1.0f, 1.0f, 1.0f, 9, 9, 9, 9 };
	const float scale[4] = { 1.0f, 0.6f, 1.0f, 1.0f };
	ASSERT_EQ(m_device->SetVertexShaderConstantF(4, transform, 4), D3D_OK);
	ASSERT_EQ(m_device->SetVertexShaderConstantF(10, offset, 3), D3D_OK);
	ASSERT_EQ(m_device->SetVertexShaderConstantF(130, tints, 3), D3D_OK);
	ASSERT_EQ(m_device->SetPixelShaderConstantF(5, scale, 1), D3D_OK);
	// 250 + 16 = 266 runs past the 256 vertex constants. The array holds just 4 registers, so the
	// range has to be checked before the values are read.
	EXPECT_EQ(m_device->SetVertexShaderConstantF(250, transform, 16), D3DERR_INVALIDCALL);
	// ps_3_0 has 224 float constants: 220 + 4 = 224 just fits, while 221 + 4 = 225 on the next
	// line does not.
	EXPECT_EQ(m_device->SetPixelShaderConstantF(220, transform, 4), D3D_OK);
	EXPECT_EQ(m_device->SetPixelShaderConstantF(221, transform, 4), D3DERR_INVALIDCALL);

	// Vertex texture adds blue 0.2; pixel 2D texture adds green 0.2; the cube's +X face adds blue 0.2.
	IDirect3DTexture9* vertexTexture = texture(1, 1, { D3DCOLOR_ARGB(0, 0, 0, 0x33) });
	// 0x33 is 51, and 51 / 255 = 0.2. Alpha is 0 in these textures, so they add nothing to the
	// alpha of 1 from the vertex colour.
	IDirect3DTexture9* pixelTexture = texture(1, 1, { D3DCOLOR_ARGB(0, 0, 0x33, 0) });
	IDirect3DCubeTexture9* cube = nullptr;
	ASSERT_EQ(m_device->CreateCubeTexture(1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
	for (int face = 0; face < 6; ++face)
	{
		D3DLOCKED_RECT locked;
		ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(face), 0, &locked, nullptr, 0), D3D_OK);
		// The other five faces are white, so a lookup that lands on the wrong one saturates the
		// pixel.
		D3DCOLOR c = face == D3DCUBEMAP_FACE_POSITIVE_X ? D3DCOLOR_ARGB(0, 0, 0, 0x33) : D3DCOLOR_ARGB(0xFF, 0xFF, 0xFF, 0xFF);
		// A face is a single texel, so 4 bytes fill it and the pitch plays no part.
		std::memcpy(locked.pBits, &c, 4);
		ASSERT_EQ(cube->UnlockRect(D3DCUBEMAP_FACES(face), 0), D3D_OK);
	}
	// Vertex samplers have their own numbers: s0 of the vertex shader is this stage, while s0 of
	// the pixel shader is stage 0 below.
	ASSERT_EQ(m_device->SetTexture(D3DVERTEXTEXTURESAMPLER0, vertexTexture), D3D_OK);
	ASSERT_EQ(m_device->SetTexture(0, pixelTexture), D3D_OK);
	ASSERT_EQ(m_device->SetTexture(1, cube), D3D_OK);

	IDirect3DVertexBuffer9* buffer = nullptr;
	ASSERT_EQ(m_device->CreateVertexBuffer(4 * sizeof(TestVertex), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
	void* data = nullptr;
	ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
	// 0x99 is 153, or 0.6 of 255, the green value that the expected colour is worked out from.
	auto vertices = fullQuad(D3DCOLOR_ARGB(0xFF, 0xFF, 0x99, 0x00));
	std::memcpy(data, vertices.data(), sizeof(vertices));
	ASSERT_EQ(buffer->Unlock(), D3D_OK);
	IDirect3DIndexBuffer9* indices = nullptr;
	ASSERT_EQ(m_device->CreateIndexBuffer(6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
	ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
	// The corners are top-left, top-right, bottom-left, bottom-right. Both triangles run clockwise
	// on screen; turning one round would make it a back face for D3DCULL_CCW.
	const WORD list[6] = { 0, 1, 2, 2, 1, 3 };
	std::memcpy(data, list, sizeof(list));
	ASSERT_EQ(indices->Unlock(), D3D_OK);

	clear(D3DCOLOR_ARGB(0xFF, 0, 0, 0));
	ASSERT_EQ(m_device->BeginScene(), D3D_OK);
	ASSERT_EQ(m_device->SetStreamSource(0, buffer, 0, sizeof(TestVertex)), D3D_OK);
	ASSERT_EQ(m_device->SetIndices(indices), D3D_OK);
	ASSERT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
	ASSERT_EQ(m_device->EndScene(), D3D_OK);

	std::vector<BYTE> pixels = readBackBuffer();
	// Colour (1, 0.6, 0) × tint (0.4, 1, 1) + blue 0.2, × scale (1, 0.6, 1) + green 0.2 + blue 0.2.
	const Bytes drawn = bgra(unorm(0.4f), unorm(0.6f * 0.6f + 0.2f), unorm(0.4f), 0xFF);
	// In bytes: red 0.4 gives 102, green 0.6 x 0.6 + 0.2 = 0.56 gives 143, blue 0.2 + 0.2 = 0.4
	// gives 102.
	EXPECT_EQ(pixel(pixels, 32, 32), drawn);
	EXPECT_EQ(pixel(pixels, 63, 0), drawn);
	// The first column that survives the clip: 13 / 64 = 0.203, just above 0.2, while 12 / 64 =
	// 0.1875 is below.
	EXPECT_EQ(pixel(pixels, 13, 40), drawn);
	// clip() discards where the coordinate is below 0.2: pixel 12 (u = 12/64) and left of it.
	EXPECT_EQ(pixel(pixels, 12, 40), bgra(0, 0, 0, 0xFF));
	EXPECT_EQ(pixel(pixels, 0, 0), bgra(0, 0, 0, 0xFF));

	// A translation in the matrix's fourth row moves the quad; the float4x3 adds to y.
	const float moved[16] = { 1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
	// The eighth value is the fourth component of register c11, which produces y. It is multiplied
	// by the position's w of 1, so y grows by 0.25.
	const float up[12] = { 0, 0, 0, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0 };
	ASSERT_EQ(m_device->SetVertexShaderConstantF(4, moved, 4), D3D_OK);
	ASSERT_EQ(m_device->SetVertexShaderConstantF(10, up, 3), D3D_OK);
	// u starts at 0.5 here, above the clip limit of 0.2, so missing pixels in this draw can come
	// only from the geometry.
	auto half = quad(-1.0f, 1.0f, 0.0f, -1.0f, D3DCOLOR_ARGB(0xFF, 0xFF, 0x99, 0x00), 0.5f, 0.0f, 1.0f, 1.0f);
	clear(D3DCOLOR_ARGB(0xFF, 0, 0, 0));
	ASSERT_EQ(drawStrip(half), D3D_OK);
	pixels = readBackBuffer();
	// x from -0.5 to 0.5: pixels 16 to 47; y moved up by 0.25: rows 0 to 55.
	EXPECT_EQ(pixel(pixels, 15, 20), bgra(0, 0, 0, 0xFF));
	// The edges fall exactly on pixel centres: x = -0.5 is 16 and x = 0.5 is 48. The fill rule
	// takes a centre on the left edge and leaves one on the right edge, hence 16 to 47.
	EXPECT_EQ(pixel(pixels, 16, 20), drawn);
	EXPECT_EQ(pixel(pixels, 47, 20), drawn);
	EXPECT_EQ(pixel(pixels, 48, 20), bgra(0, 0, 0, 0xFF));
	// The lower edge goes from -1 to -0.75, which is (1 + 0.75) x 32 = 56 on screen; row 56 itself
	// is left out by the same rule.
	EXPECT_EQ(pixel(pixels, 30, 55), drawn);
	EXPECT_EQ(pixel(pixels, 30, 56), bgra(0, 0, 0, 0xFF));

	// These give up the test's own references. The buffers are unbound just after, the textures in
	// the fixture's TearDown.
	buffer->Release();
	indices->Release();
	vertexTexture->Release();
	pixelTexture->Release();
	cube->Release();
	m_device->SetStreamSource(0, nullptr, 0, 0);
	m_device->SetIndices(nullptr);
}

// Direct3D 9 puts pixel centres at whole coordinates, OpenGL at halves. The layer has to hide that
// difference for coverage as well as for texture lookups, so both are tested.
TEST_F(ShaderTest, PixelCentresAreThoseOfDirect3D)
{
	use(PassVertexShader, ColorPixelShader);
	clear(D3DCOLOR_ARGB(0xFF, 0, 0, 0));
	// A sliver from x = 9.6 to 10.4 covers only the centre of pixel 10.
	ASSERT_EQ(drawStrip(quad(clipX(9.6f), 1.0f, clipX(10.4f), -1.0f, D3DCOLOR_ARGB(0xFF, 0xFF, 0xFF, 0xFF))), D3D_OK);
	std::vector<BYTE> pixels = readBackBuffer();
	// Two neighbours on each side are checked too, so that a shift by one pixel or a widened
	// sliver fails.
	for (UINT x = 8; x <= 12; ++x)
		EXPECT_EQ(pixel(pixels, x, 5)[0], x == 10 ? 0xFF : 0x00) << "pixel " << x;

	// Texels map to pixels when the quad is moved up and left by half a pixel.
	std::vector<D3DCOLOR> stripe(Size, D3DCOLOR_ARGB(0xFF, 0, 0, 0));
	// One white texel in a black row: any shift of the mapping moves it to another column, and
	// blending between texels turns it grey.
	stripe[10] = D3DCOLOR_ARGB(0xFF, 0xFF, 0xFF, 0xFF);
	IDirect3DTexture9* t = texture(Size, 1, stripe);
	ASSERT_EQ(m_device->SetTexture(0, t), D3D_OK);
	use(PassVertexShader, TexturePixelShader);
	// Dark red is neither of the two texture colours, so a column that the quad leaves uncovered
	// is noticed.
	clear(D3DCOLOR_ARGB(0xFF, 0x80, 0, 0));
	// With the quad starting at -0.5, pixel x gets u = (x + 0.5) / 64, the middle of texel x:
	// pixel 10 reads 10.5 / 64. The vertex colour is 0 because this pixel shader does not read it.
	ASSERT_EQ(drawStrip(quad(clipX(-0.5f), clipY(-0.5f), clipX(Size - 0.5f), clipY(Size - 0.5f), 0)), D3D_OK);
	pixels = readBackBuffer();
	for (UINT x = 0; x < Size; ++x)
		EXPECT_EQ(pixel(pixels, x, 30), x == 10 ? bgra(0xFF, 0xFF, 0xFF, 0xFF) : bgra(0, 0, 0, 0xFF)) << "pixel " << x;
	t->Release();
}

TEST_F(ShaderTest, CullModesFollowDirect3DWinding)
{
	use(PassVertexShader, ColorPixelShader);
	const D3DCOLOR white = D3DCOLOR_ARGB(0xFF, 0xFF, 0xFF, 0xFF);
	// Top-left, top-right, bottom-left: clockwise on screen.
	const TestVertex clockwise[3] = { { -1, 1, 0.5f, white, 0, 0 }, { 1, 1, 0.5f, white, 0, 0 }, { -1, -1, 0.5f, white, 0, 0 } };
	// Swapping the last two corners turns the winding round but covers the same area, so one pixel
	// can judge both triangles.
	const TestVertex counterClockwise[3] = { clockwise[0], clockwise[2], clockwise[1] };
	struct Case
	{
		DWORD cull;
		bool clockwiseDrawn;
		bool counterClockwiseDrawn;
	};
	// The mode names the winding that is thrown away: D3DCULL_CCW keeps the clockwise triangle.
	const Case cases[] = { { D3DCULL_NONE, true, true }, { D3DCULL_CCW, true, false }, { D3DCULL_CW, false, true } };
	for (const Case& c : cases)
	{
		ASSERT_EQ(m_device->SetRenderState(D3DRS_CULLMODE, c.cull), D3D_OK);
		for (bool cw : { true, false })
		{
			// Cleared before each draw, or a triangle from the previous round would pass for one
			// drawn now.
			clear(D3DCOLOR_ARGB(0xFF, 0, 0, 0));
			ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw ? clockwise : counterClockwise, sizeof(TestVertex)), D3D_OK);
			// Pixel (5, 5) lies near the top-left corner, well inside the triangle. Byte 0 is
			// blue, which is 0xFF for white and 0 for the cleared black.
			bool drawn = pixel(readBackBuffer(), 5, 5)[0] == 0xFF;
			EXPECT_EQ(drawn, cw ? c.clockwiseDrawn : c.counterClockwiseDrawn) << "cull " << c.cull << (cw ? " clockwise" : " counter-clockwise");
		}
	}
}

// Uploads one 4 x 4 block per format and samples it. The index bits are zero, so every texel takes
// colour 0 and any point of the quad shows it.
TEST_F(ShaderTest, Dxt1BlockReadsAsItsColour)
{
	struct Case
	{
		D3DFORMAT format;
		std::vector<BYTE> block;
		Bytes expected;
	};
	// DXT1: colour 0 = pure green (565), indices 0; DXT3: explicit alpha 0xF, colour 0 = red;
	// DXT5 with alpha endpoints 255: colour 0 = blue.
	std::vector<BYTE> dxt3(16, 0);
	// The first 8 bytes of a DXT3 block are 4-bit alpha values, so 0xFF makes all sixteen opaque.
	std::fill(dxt3.begin(), dxt3.begin() + 8, 0xFF);
	// Colours are little-endian 565 words: 0x00, 0xF8 is 0xF800, the five red bits.
	dxt3[8] = 0x00;
	dxt3[9] = 0xF8;
	std::vector<BYTE> dxt5(16, 0);
	// Both alpha endpoints are 255, and the zero alpha indices choose the first.
	dxt5[0] = 0xFF;
	dxt5[1] = 0xFF;
	// 0x1F followed by 0x00 is 0x001F, the five blue bits.
	dxt5[8] = 0x1F;
	// The DXT1 bytes 0xE0, 0x07 form 0x07E0, pure green; as colour 0 is greater than colour 1, the
	// block is in its opaque mode. DXT2 shares the DXT3 block because the two differ just in
	// premultiplied alpha, which changes nothing at full alpha.
	const Case cases[] = {
		{ D3DFMT_DXT1, { 0xE0, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 }, bgra(0, 0xFF, 0, 0xFF) },
		{ D3DFMT_DXT3, dxt3, bgra(0xFF, 0, 0, 0xFF) },
		{ D3DFMT_DXT2, dxt3, bgra(0xFF, 0, 0, 0xFF) },
		{ D3DFMT_DXT5, dxt5, bgra(0, 0, 0xFF, 0xFF) },
	};
	use(PassVertexShader, TexturePixelShader);
	for (const Case& c : cases)
	{
		IDirect3DTexture9* t = nullptr;
		ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, c.format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
		D3DLOCKED_RECT locked;
		ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
		// The pitch of a compressed level is that of a row of blocks. At 4 x 4 there is one block,
		// so it is 8 bytes for DXT1 and 16 for the rest, and one copy fills the level.
		EXPECT_EQ(UINT(locked.Pitch), UINT(c.block.size()));
		std::memcpy(locked.pBits, c.block.data(), c.block.size());
		ASSERT_EQ(t->UnlockRect(0), D3D_OK);
		ASSERT_EQ(m_device->SetTexture(0, t), D3D_OK);
		// A colour that none of the cases expects, so a draw that did nothing cannot pass.
		clear(D3DCOLOR_ARGB(0xFF, 0x12, 0x34, 0x56));
		ASSERT_EQ(drawStrip(fullQuad(0)), D3D_OK);
		EXPECT_EQ(pixel(readBackBuffer(), 20, 20), c.expected) << "format " << c.format;
		ASSERT_EQ(m_device->SetTexture(0, nullptr), D3D_OK);
		t->Release();
	}
}

// Formats with fewer than four channels must be filled up the Direct3D 9 way: missing colours and
// alpha read as 1, and luminance is copied to red, green and blue. OpenGL would give 0 for missing
// colours, so the layer cannot pass its result straight on.
TEST_F(ShaderTest, MissingChannelsReadAsDirect3DGivesThem)
{
	struct Case
	{
		D3DFORMAT format;
		std::vector<BYTE> texel;
		Bytes expected;
	};
	const float half = 0.4f;
	std::vector<BYTE> r32(4), g32r32(8);
	std::memcpy(r32.data(), &half, 4);
	std::memcpy(g32r32.data(), &half, 4);
	std::memcpy(g32r32.data() + 4, &half, 4);
	// The value 0.4 is used because 0.4 x 255 = 102 = 0x66 exactly. X8R8G8B8 lies in memory as B,
	// G, R, X; its X byte is 0 here, yet alpha must read as 1.
	const Case cases[] = {
		{ D3DFMT_L8, { 0x66 }, bgra(0x66, 0x66, 0x66, 0xFF) },
		{ D3DFMT_R32F, r32, bgra(unorm(half), 0xFF, 0xFF, 0xFF) },
		{ D3DFMT_G32R32F, g32r32, bgra(unorm(half), unorm(half), 0xFF, 0xFF) },
		{ D3DFMT_R16F, { 0x66, 0x36 }, bgra(unorm(0.4f), 0xFF, 0xFF, 0xFF) }, // 0x3666 is 0.39990 as a half
		{ D3DFMT_X8R8G8B8, { 0x10, 0x20, 0x30, 0x00 }, bgra(0x30, 0x20, 0x10, 0xFF) },
	};
	use(PassVertexShader, TexturePixelShader);
	for (const Case& c : cases)
	{
		IDirect3DTexture9* t = nullptr;
		ASSERT_EQ(m_device->CreateTexture(1, 1, 1, 0, c.format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
		D3DLOCKED_RECT locked;
		ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
		// One texel at the start of the level, so the pitch can be ignored.
		std::memcpy(locked.pBits, c.texel.data(), c.texel.size());
		ASSERT_EQ(t->UnlockRect(0), D3D_OK);
		ASSERT_EQ(m_device->SetTexture(0, t), D3D_OK);
		ASSERT_EQ(drawStrip(fullQuad(0)), D3D_OK);
		EXPECT_EQ(pixel(readBackBuffer(), 7, 7), c.expected) << "format " << c.format;
		ASSERT_EQ(m_device->SetTexture(0, nullptr), D3D_OK);
		t->Release();
	}
}

// The references sit at and next to the drawn alpha of 102, where an error in scaling the
// reference to the 0..1 range would tip the comparison.
TEST_F(ShaderTest, AlphaTestRejectsByReference)
{
	use(PassVertexShader, ColorPixelShader);
	// Alpha 0x66 = 102 against references around it.
	struct Case
	{
		DWORD function;
		// Given as a byte from 0 to 255, the scale of the alpha channel.
		DWORD reference;
		bool drawn;
	};
	const Case cases[] = {
		{ D3DCMP_GREATER, 101, true },
		{ D3DCMP_GREATER, 102, false },
		{ D3DCMP_GREATEREQUAL, 102, true },
		{ D3DCMP_EQUAL, 102, true },
		{ D3DCMP_EQUAL, 103, false },
		{ D3DCMP_LESS, 102, false },
		{ D3DCMP_NEVER, 0, false },
	};
	ASSERT_EQ(m_device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE), D3D_OK);
	for (const Case& c : cases)
	{
		ASSERT_EQ(m_device->SetRenderState(D3DRS_ALPHAFUNC, c.function), D3D_OK);
		ASSERT_EQ(m_device->SetRenderState(D3DRS_ALPHAREF, c.reference), D3D_OK);
		clear(D3DCOLOR_ARGB(0xFF, 0, 0, 0));
		ASSERT_EQ(drawStrip(fullQuad(D3DCOLOR_ARGB(0x66, 0xFF, 0xFF, 0xFF))), D3D_OK);
		EXPECT_EQ(pixel(readBackBuffer(), 3, 3)[0] == 0xFF, c.drawn) << "function " << c.function << " reference " << c.reference;
	}
	ASSERT_EQ(m_device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE), D3D_OK);
	// With the test switched off, even D3DCMP_NEVER must let the quad through: the function may
	// take effect only while the enable state is set.
	ASSERT_EQ(m_device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_NEVER), D3D_OK);
	clear(D3DCOLOR_ARGB(0xFF, 0, 0, 0));
	ASSERT_EQ(drawStrip(fullQuad(D3DCOLOR_ARGB(0x66, 0xFF, 0xFF, 0xFF))), D3D_OK);
	EXPECT_EQ(pixel(readBackBuffer(), 3, 3)[0], 0xFF);
}

TEST_F(ShaderTest, StencilAndDepthRejectWhatTheyShould)
{
	use(PassVertexShader, ColorPixelShader);
	IDirect3DSurface9* depth = nullptr;
	// Same size and sample count as the back buffer, so the two can be bound together.
	ASSERT_EQ(m_device->CreateDepthStencilSurface(Size, Size, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE, &depth, nullptr), D3D_OK);
	ASSERT_EQ(m_device->SetDepthStencilSurface(depth), D3D_OK);
	// Stencil starts at 0, so the reference of 1 used below marks just what the first quad covers.
	ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, D3DCOLOR_ARGB(0xFF, 0, 0, 0), 1.0f, 0),
		D3D_OK);

	// Mark the left half with stencil 1, writing no colour.
	ASSERT_EQ(m_device->SetRenderState(D3DRS_STENCILENABLE, TRUE), D3D_OK);
	ASSERT_EQ(m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS), D3D_OK);
	// REPLACE writes the reference value wherever the stencil and depth tests pass.
	ASSERT_EQ(m_device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE), D3D_OK);
	ASSERT_EQ(m_device->SetRenderState(D3DRS_STENCILREF, 1), D3D_OK);
	ASSERT_EQ(m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0), D3D_OK);
	ASSERT_EQ(drawStrip(quad(-1.0f, 1.0f, 0.0f, -1.0f, 0)), D3D_OK);

	// Then draw everywhere where the stencil is 1.
	ASSERT_EQ(m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF), D3D_OK);
	// The reference is still 1 from the marking pass; KEEP then leaves the mask as it was.
	ASSERT_EQ(m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL), D3D_OK);
	ASSERT_EQ(m_device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP), D3D_OK);
	ASSERT_EQ(drawStrip(fullQuad(D3DCOLOR_ARGB(0xFF, 0xFF, 0, 0))), D3D_OK);
	std::vector<BYTE> pixels = readBackBuffer();
	EXPECT_EQ(pixel(pixels, 10, 10), bgra(0xFF, 0, 0, 0xFF));
	// The marked half ends at clip x = 0, which is pixel 32: column 31 is the last inside and 32
	// the first outside.
	EXPECT_EQ(pixel(pixels, 31, 10), bgra(0xFF, 0, 0, 0xFF));
	EXPECT_EQ(pixel(pixels, 32, 10), bgra(0, 0, 0, 0xFF));

	// Depth: a far quad behind a near one is rejected with LESSEQUAL.
	ASSERT_EQ(m_device->SetRenderState(D3DRS_STENCILENABLE, FALSE), D3D_OK);
	ASSERT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE), D3D_OK);
	// Depth is cleared again so that the earlier quads cannot influence this part.
	ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(0xFF, 0, 0, 0), 1.0f, 0), D3D_OK);
	auto nearQuad = quad(-1.0f, 1.0f, 0.0f, -1.0f, D3DCOLOR_ARGB(0xFF, 0, 0xFF, 0));
	// quad() gives every vertex z = 0.5; the quads are told apart by moving one to 0.25 and the
	// other to 0.75.
	for (auto& v : nearQuad)
		v.z = 0.25f;
	auto farQuad = fullQuad(D3DCOLOR_ARGB(0xFF, 0, 0, 0xFF));
	for (auto& v : farQuad)
		v.z = 0.75f;
	// The near quad goes first: drawn last, it would cover the far one even without a depth test.
	ASSERT_EQ(drawStrip(nearQuad), D3D_OK);
	ASSERT_EQ(drawStrip(farQuad), D3D_OK);
	pixels = readBackBuffer();
	EXPECT_EQ(pixel(pixels, 10, 10), bgra(0, 0xFF, 0, 0xFF));
	// Right of the near quad the far one must appear, which shows that it was drawn at all and
	// rejected only where something lay before it.
	EXPECT_EQ(pixel(pixels, 40, 10), bgra(0, 0, 0xFF, 0xFF));
	ASSERT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);

	// Unbound before the release, and depth testing is off again by then.
	ASSERT_EQ(m_device->SetDepthStencilSurface(nullptr), D3D_OK);
	depth->Release();
}

TEST_F(ShaderTest, BlendingCombinesWithTheTarget)
{
	use(PassVertexShader, ColorPixelShader);
	clear(D3DCOLOR_ARGB(0xFF, 0x40, 0x40, 0x40));
	ASSERT_EQ(m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
	ASSERT_EQ(m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE), D3D_OK);
	ASSERT_EQ(m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE), D3D_OK);
	ASSERT_EQ(m_device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD), D3D_OK);
	ASSERT_EQ(drawStrip(fullQuad(D3DCOLOR_ARGB(0x00, 0x10, 0x20, 0x30))), D3D_OK);
	// One times source plus one times target, per channel: 0x10 + 0x40 = 0x50, 0x20 + 0x40 = 0x60,
	// 0x30 + 0x40 = 0x70. Alpha is 0 + 0xFF, so it stays full.
	EXPECT_EQ(pixel(readBackBuffer(), 1, 1), bgra(0x50, 0x60, 0x70, 0xFF));
	ASSERT_EQ(m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE), D3D_OK);
}

// Draws into a 4-sample surface, resolves it into a plain texture with StretchRect and reads that,
// since the samples themselves cannot be read.
TEST_F(ShaderTest, MultisampledTargetResolves)
{
	IDirect3DSurface9* msaa = nullptr;
	ASSERT_EQ(m_direct3D->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, TRUE, D3DMULTISAMPLE_4_SAMPLES, nullptr), D3D_OK);
	ASSERT_EQ(m_device->CreateRenderTarget(Size, Size, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, 0, FALSE, &msaa, nullptr), D3D_OK);
	IDirect3DTexture9* resolved = nullptr;
	ASSERT_EQ(m_device->CreateTexture(Size, Size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &resolved, nullptr), D3D_OK);
	IDirect3DSurface9* level = nullptr;
	ASSERT_EQ(resolved->GetSurfaceLevel(0, &level), D3D_OK);

	IDirect3DSurface9* backBuffer = nullptr;
	// Kept so that the back buffer can be bound again after the resolve; the call adds a
	// reference, which is released at the end.
	ASSERT_EQ(m_device->GetRenderTarget(0, &backBuffer), D3D_OK);
	ASSERT_EQ(m_device->SetRenderTarget(0, msaa), D3D_OK);
	use(PassVertexShader, ColorPixelShader);
	clear(D3DCOLOR_ARGB(0xFF, 0, 0, 0));
	const D3DCOLOR white = D3DCOLOR_ARGB(0xFF, 0xFF, 0xFF, 0xFF);
	// The last corner is at -0.9 instead of -1, so the long edge is not an exact diagonal and cuts
	// the pixels at changing offsets.
	const TestVertex triangle[3] = { { -1, 1, 0.5f, white, 0, 0 }, { 1, 1, 0.5f, white, 0, 0 }, { -1, -0.9f, 0.5f, white, 0, 0 } };
	ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(TestVertex)), D3D_OK);
	// A multisampled surface cannot be read directly.
	IDirect3DSurface9* memory = nullptr;
	ASSERT_EQ(m_device->CreateOffscreenPlainSurface(Size, Size, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &memory, nullptr), D3D_OK);
	EXPECT_EQ(m_device->GetRenderTargetData(msaa, memory), D3DERR_INVALIDCALL);
	memory->Release();
	ASSERT_EQ(m_device->StretchRect(msaa, nullptr, level, nullptr, D3DTEXF_NONE), D3D_OK);
	ASSERT_EQ(m_device->SetRenderTarget(0, backBuffer), D3D_OK);

	std::vector<BYTE> pixels = readBack(level);
	EXPECT_EQ(pixel(pixels, 2, 2), bgra(0xFF, 0xFF, 0xFF, 0xFF));
	EXPECT_EQ(pixel(pixels, 60, 60), bgra(0, 0, 0, 0xFF));
	int partial = 0;
	// Just black and white are drawn, so a blue byte in between can come only from averaging
	// samples along the edge.
	for (UINT i = 0; i < Size * Size; ++i)
		if (pixels[i * 4] > 0 && pixels[i * 4] < 0xFF)
			++partial;
	EXPECT_GT(partial, 0) << "the diagonal edge should be antialiased";

	backBuffer->Release();
	level->Release();
	resolved->Release();
	msaa->Release();
}

}

namespace
{

// A plain TEST without the fixture: compiling and parsing need no device. It changes valid code in
// one place at a time, so each refusal has a single cause.
TEST(ShaderCodeTest, CorruptByteCodeIsRefused)
{
	const std::string source = "sampler s : register(s2);\nfloat4 main(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(s, uv); }";
	ID3DXBuffer* code = nullptr;
	ASSERT_EQ(D3DXCompileShader(source.c_str(), UINT(source.size()), nullptr, nullptr, "main", "ps_3_0", 0, &code, nullptr, nullptr), D3D_OK);
	// Copied out before the buffer is released, and used as the intact original for the damaged
	// copies below.
	std::vector<BYTE> bytes(static_cast<BYTE*>(code->GetBufferPointer()), static_cast<BYTE*>(code->GetBufferPointer()) + code->GetBufferSize());
	code->Release();
	korvane::d3d9::ShaderCode parsed;
	ASSERT_TRUE(korvane::d3d9::ShaderCode::read(bytes.data(), parsed));
	ASSERT_EQ(parsed.samplers.size(), 1u);
	// The unit is the number from register(s2), not the position in the list, which is 0.
	EXPECT_EQ(parsed.samplers[0].unit, 2u);

	// A sampler unit outside the device's tables, a size past the data's end, a cut text.
	parsed.samplers[0].unit = 200;
	// Written back by the class itself, so everything but the unit is well formed and the refusal
	// must come from the range check.
	std::vector<BYTE> rewritten = parsed.write();
	korvane::d3d9::ShaderCode again;
	EXPECT_FALSE(korvane::d3d9::ShaderCode::read(rewritten.data(), again));
	std::vector<BYTE> huge = bytes;
	const DWORD size = 0x7FFFFFF0;
	// The word at byte 4 holds the size of the code. read is handed a bare pointer, so a false
	// size has to be caught from the data.
	std::memcpy(huge.data() + 4, &size, 4);
	EXPECT_FALSE(korvane::d3d9::ShaderCode::read(huge.data(), again));
	std::vector<BYTE> cut = bytes;
	const DWORD shorter = DWORD(bytes.size() - 8);
	// The bytes are all still there, but the size now ends 8 bytes early, so the text inside
	// appears cut off.
	std::memcpy(cut.data() + 4, &shorter, 4);
	EXPECT_FALSE(korvane::d3d9::ShaderCode::read(cut.data(), again));
}

}

namespace
{

// A pixel shader of many dependent steps with long generated names, the shape of a large generated material.
std::string longPixelShader(int steps)
{
	// Builds the source step by step; steps must be at least 1, as the output line names value
	// steps - 1.
	std::string s = "uniform float4 g_weights[16] : register(c1);\nsampler sampler_0 : register(s0);\n"
					"struct InputData\n{\n\tfloat4 Attr0 : TEXCOORD0;\n};\nstruct OutputData\n{\n\tfloat4 Color0 : COLOR0;\n};\n"
					"void main(InputData i, out OutputData o)\n{\n\tfloat4 generated_node_value_0 = tex2D(sampler_0, i.Attr0.xy);\n";
	for (int k = 1; k < steps; ++k)
	{
		const std::string v = "generated_node_value_" + std::to_string(k);
		const std::string previous = "generated_node_value_" + std::to_string(k - 1);
		// Each step needs the one before it, and the swizzle mixes the channels, so no step can be
		// dropped. The index wraps to stay inside the 16 weights: step 17 reads g_weights[1].
		s += "\tfloat4 " + v + " = " + previous + " * g_weights[" + std::to_string(k % 16) + "] + " + previous + ".yzwx;\n";
	}
	s += "\to.Color0 = generated_node_value_" + std::to_string(steps - 1) + ";\n}\n";
	return s;
}

TEST_F(ShaderTest, CodeBeyondWhatAProgramStoresIsRefused)
{
	// Stored programs keep each shader's code in at most 65,535 bytes.
	const std::string fits = longPixelShader(100);
	ID3DXBuffer* code = nullptr;
	ID3DXBuffer* errors = nullptr;
	ASSERT_EQ(D3DXCompileShader(fits.c_str(), UINT(fits.size()), nullptr, nullptr, "main", "ps_3_0", 0, &code, &errors, nullptr), D3D_OK);
	ASSERT_NE(code, nullptr);
	EXPECT_LE(code->GetBufferSize(), 65535u);
	code->Release();

	const std::string tooLong = longPixelShader(650);
	code = nullptr;
	// Optimisation is skipped so that the code is not shortened. Failure codes are negative, hence
	// the comparison with 0.
	EXPECT_LT(D3DXCompileShader(tooLong.c_str(), UINT(tooLong.size()), nullptr, nullptr, "main", "ps_3_0", D3DXSHADER_SKIPOPTIMIZATION, &code,
				  &errors, nullptr),
		0);
	EXPECT_EQ(code, nullptr);
	ASSERT_NE(errors, nullptr);
	// The message has to name the limit, so that whoever wrote the shader learns why it was
	// refused.
	EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find("65535"), std::string::npos);
	errors->Release();
}

TEST_F(ShaderTest, CodeReadBackIntoABufferIsReadOnlyUpToItsEnd)
{
	// Stored code comes back through D3DXCreateBuffer; a cut copy whose size word
	// reaches past the buffer is refused everywhere code is read.
	std::vector<BYTE> bytes = compile(PassVertexShader, "main", "vs_3_0");
	// Makes certain that the lengths of 32 and 6 bytes below are real cuts.
	ASSERT_GT(bytes.size(), 64u);
	struct Case
	{
		DWORD size;
		bool usable;
	};
	// The whole code, four bytes short, 32 bytes with the size word intact but most of the code
	// gone, and 6 bytes, which end in the middle of the size word.
	const Case cases[] = { { DWORD(bytes.size()), true }, { DWORD(bytes.size() - 4), false }, { 32, false }, { 6, false } };
	for (const Case& c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.size << " bytes");
		ID3DXBuffer* stored = nullptr;
		ASSERT_EQ(D3DXCreateBuffer(c.size, &stored), D3D_OK);
		std::memcpy(stored->GetBufferPointer(), bytes.data(), c.size);
		// Points into the stored buffer, which therefore has to live until the three readers below
		// are done. They get no length, just this pointer.
		const DWORD* function = static_cast<const DWORD*>(stored->GetBufferPointer());

		IDirect3DVertexShader9* shader = nullptr;
		EXPECT_EQ(m_device->CreateVertexShader(function, &shader), c.usable ? D3D_OK : D3DERR_INVALIDCALL);
		// A refused call must leave the pointer null; the release loop below relies on it.
		EXPECT_EQ(shader != nullptr, c.usable);
		ID3DXConstantTable* table = nullptr;
		EXPECT_EQ(D3DXGetShaderConstantTable(function, &table) == D3D_OK, c.usable);
		ID3DXBuffer* listing = nullptr;
		EXPECT_EQ(D3DXDisassembleShader(function, FALSE, nullptr, &listing) == D3D_OK, c.usable);
		for (IUnknown* object : { static_cast<IUnknown*>(shader), static_cast<IUnknown*>(table), static_cast<IUnknown*>(listing) })
			if (object)
				object->Release();
		stored->Release();
	}
}

}
