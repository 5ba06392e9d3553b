/*
 * Draws quads with generated shaders and reads the pixels back, so that a wrong register, stage or
 * literal shows up as a wrong colour. The graph tests build a node graph, let the fixture compile
 * and bind both generated halves, set the textures and constants themselves, then draw and
 * compare. The float test skips the graph and places formatted literals straight into a small
 * pixel shader that writes to a float target.
 */
#include "Platform/D3d9/ShaderFixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include "Render/Dx9/Hlsl/Hlsl.h"
#include "Render/Dx9/Hlsl/HlslProgram.h"
#include "Render/Dx9/Hlsl/HlslType.h"
#include "ShaderGraphTestSupport.h"

namespace korvane::render::test
{
namespace
{

const NodeSpec Position = { "VertexInput", "<name>Position</name><type>DtFloat3</type>" };
const NodeSpec TexCoord = { "VertexInput", "<name>TexCoord</name><usage>DuCustom</usage><type>DtFloat2</type>" };
const NodeSpec Texture = { "Texture", "<external>{01234567-89AB-CDEF-0123-456789ABCDEF}</external>" };

// Generated pairs drawn through the platform layer on a fixture-made device.
class HlslDrawTest : public ShaderFixture
{
protected:
	// Generates both halves and makes them current on the device. Edges name nodes by their index
	// in `nodes`. The program is returned because tests look up their texture stages in it.
	// Failures are recorded without ending the test, since gtest's ASSERT macros need a function
	// returning void.
	HlslProgram useGraph(const std::vector<NodeSpec>& nodes, const std::vector<EdgeSpec>& edges)
	{
		HlslProgram program;
		Ref<ShaderGraph> graph = makeGraph(nodes, edges);
		EXPECT_TRUE(graph);
		if (!graph || !Hlsl::generateShader(graph, program))
		{
			ADD_FAILURE() << "generation failed";
			return program;
		}
		use(narrowText(program.getVertexShader()).c_str(), narrowText(program.getPixelShader()).c_str());
		return program;
	}
};

}

TEST_F(HlslDrawTest, SampledTextureTimesTintGivesItsColour)
{
	// "Tint": Adler-32 129892768, register 32.
	HlslProgram program = useGraph({ Position, { "VertexOutput", "" }, TexCoord, { "Interpolator", "" }, Texture, { "Sampler", "" },
									   { "Uniform", "<parameterName>Tint</parameterName><type>PtVector</type>" }, { "Mul", "" }, { "PixelOutput", "" } },
		{ { 0, "Output", 1, "Input" }, { 2, "Output", 3, "Input" }, { 4, "Output", 5, "Texture" }, { 3, "Output", 5, "TexCoord" },
			{ 5, "Output", 7, "Input1" }, { 6, "Output", 7, "Input2" }, { 7, "Output", 8, "Input" } });
	ASSERT_EQ(program.getPixelTextures().size(), 1u);
	// The map's value is the sampler register, which for pixel shaders is also the device stage.
	const DWORD stage = DWORD(program.getPixelTextures().begin()->second);

	const float tint[4] = { 0.5f, 1.0f, 0.25f, 1.0f };
	// The constant goes to the register derived from the name: 129892768 mod 128 = 32. A change to
	// the register rule breaks this line even if the shader is right.
	ASSERT_EQ(m_device->SetPixelShaderConstantF(32, tint, 1), D3D_OK);
	IDirect3DTexture9* t = texture(1, 1, { D3DCOLOR_ARGB(0xFF, 0xCC, 0x66, 0x80) });
	ASSERT_EQ(m_device->SetTexture(stage, t), D3D_OK);
	clear(D3DCOLOR_ARGB(0xFF, 0, 0, 0));
	ASSERT_EQ(drawStrip(fullQuad(0)), D3D_OK);
	std::vector<BYTE> pixels = readBackBuffer();
	// 0xCC × 0.5 = 0x66, 0x66 × 1 = 0x66, 0x80 × 0.25 = 0x20.
	EXPECT_EQ(pixel(pixels, 5, 5), bgra(0x66, 0x66, 0x20, 0xFF));
	// A second, distant pixel must match, because a 1 by 1 texture gives the same texel at every
	// coordinate.
	EXPECT_EQ(pixel(pixels, 60, 40), bgra(0x66, 0x66, 0x20, 0xFF));
	t->Release();
}

// The x position is compared with 32 and white passes only below it, so column 31 is drawn and
// column 32 keeps the cleared black. The two opposite corners show that y plays no part.
TEST_F(HlslDrawTest, DiscardByFragmentPositionKeepsTheLeftHalf)
{
	useGraph({ Position, { "VertexOutput", "" }, { "FragmentPosition", "" }, { "Swizzle", "<swizzle>x</swizzle>" }, { "Scalar", "<value>32</value>" },
				 { "Color", "<color>255, 255, 255, 255</color>" }, { "Discard", "" }, { "PixelOutput", "" } },
		{ { 0, "Output", 1, "Input" }, { 2, "Output", 3, "Input" }, { 3, "Output", 6, "Input" }, { 4, "Output", 6, "Reference" },
			{ 5, "Output", 6, "Pass" }, { 6, "Output", 7, "Input" } });
	clear(D3DCOLOR_ARGB(0xFF, 0, 0, 0));
	ASSERT_EQ(drawStrip(fullQuad(0)), D3D_OK);
	std::vector<BYTE> pixels = readBackBuffer();
	EXPECT_EQ(pixel(pixels, 31, 9), bgra(0xFF, 0xFF, 0xFF, 0xFF));
	EXPECT_EQ(pixel(pixels, 32, 9), bgra(0, 0, 0, 0xFF));
	EXPECT_EQ(pixel(pixels, 0, 63), bgra(0xFF, 0xFF, 0xFF, 0xFF));
	EXPECT_EQ(pixel(pixels, 63, 0), bgra(0, 0, 0, 0xFF));
}

TEST_F(HlslDrawTest, VertexTextureFetchColoursThePixels)
{
	// The sampler sits before the interpolator, so the fetch happens in the vertex half. Point
	// filters matter here: linear filtering of vertex textures is a separate device capability.
	HlslProgram program = useGraph({ Position, TexCoord, Texture, { "Sampler", "<minFilter>FtPoint</minFilter><magFilter>FtPoint</magFilter>" },
									   { "Interpolator", "" }, { "PixelOutput", "" }, { "VertexOutput", "" } },
		{ { 2, "Output", 3, "Texture" }, { 1, "Output", 3, "TexCoord" }, { 3, "Output", 4, "Input" }, { 4, "Output", 5, "Input" },
			{ 0, "Output", 6, "Input" } });
	ASSERT_EQ(program.getVertexTextures().size(), 1u);
	// Vertex samplers count from 0 in the shader, but the device addresses them from
	// D3DVERTEXTEXTURESAMPLER0 upward; the bare register would bind a pixel stage.
	const DWORD stage = D3DVERTEXTEXTURESAMPLER0 + DWORD(program.getVertexTextures().begin()->second);
	IDirect3DTexture9* t = texture(1, 1, { D3DCOLOR_ARGB(0xFF, 0x20, 0x40, 0xC0) });
	ASSERT_EQ(m_device->SetTexture(stage, t), D3D_OK);
	clear(D3DCOLOR_ARGB(0xFF, 0, 0, 0));
	ASSERT_EQ(drawStrip(fullQuad(0)), D3D_OK);
	std::vector<BYTE> pixels = readBackBuffer();
	EXPECT_EQ(pixel(pixels, 20, 30), bgra(0x20, 0x40, 0xC0, 0xFF));
	t->Release();
}

}

namespace korvane::render::test
{

// Every float the generator writes goes through the real compiler path and reaches the target as
// exactly that value: tiny values, values six decimals cannot hold, whole numbers beyond 32 bits,
// the largest float, the infinities and NaN. Each case is one colour drawn into a 32-bit float target.
TEST_F(HlslDrawTest, WrittenFloatsCompileAndKeepTheirValue)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	const float colours[][4] = {
		{ 1e-7f, 1e-30f, 128.0f / 255.0f, 0.1f },
		{ 4294967296.0f, 1e20f, std::numeric_limits<float>::max(), -16777216.0f },
		{ inf, -inf, nan, 0.3333333f },
	};

	IDirect3DTexture9* target = nullptr;
	ASSERT_EQ(m_device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A32B32G32R32F, D3DPOOL_DEFAULT, &target, nullptr), D3D_OK);
	IDirect3DSurface9* level = nullptr;
	ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
	// A render target in the default pool cannot be locked directly, so its content is copied
	// here. GetRenderTargetData needs the same size and format on both sides.
	IDirect3DSurface9* memory = nullptr;
	ASSERT_EQ(m_device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A32B32G32R32F, D3DPOOL_SYSTEMMEM, &memory, nullptr), D3D_OK);
	// GetRenderTarget adds a reference, released at the end once the back buffer is bound again.
	IDirect3DSurface9* backBuffer = nullptr;
	ASSERT_EQ(m_device->GetRenderTarget(0, &backBuffer), D3D_OK);
	ASSERT_EQ(m_device->SetRenderTarget(0, level), D3D_OK);

	for (const auto& colour : colours)
	{
		const std::wstring literal = L"float4(" + formatHlslFloat(colour[0]) + L", " + formatHlslFloat(colour[1]) + L", " +
			formatHlslFloat(colour[2]) + L", " + formatHlslFloat(colour[3]) + L")";
		SCOPED_TRACE(narrowText(literal));
		// The literal is compiled as shader source, so this covers the compiler's parsing and not
		// just the text.
		const std::string pixelSource = "float4 main() : COLOR0\n{\n\treturn " + narrowText(literal) + ";\n}\n";
		use(PassVertexShader, pixelSource.c_str());
		ASSERT_EQ(drawStrip(fullQuad(0)), D3D_OK);
		ASSERT_EQ(m_device->GetRenderTargetData(level, memory), D3D_OK);
		D3DLOCKED_RECT locked;
		ASSERT_EQ(memory->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
		// Only the first pixel is read, which is enough because the shader returns one constant.
		float drawn[4];
		std::memcpy(drawn, locked.pBits, sizeof(drawn));
		memory->UnlockRect();
		// Channels in memory: red, green, blue, alpha.
		for (int c = 0; c < 4; ++c)
		{
			// NaN is unequal even to itself, so it needs its own check.
			if (std::isnan(colour[c]))
				EXPECT_TRUE(std::isnan(drawn[c])) << "channel " << c;
			else
				EXPECT_EQ(colour[c], drawn[c]) << "channel " << c;
		}
	}

	ASSERT_EQ(m_device->SetRenderTarget(0, backBuffer), D3D_OK);
	backBuffer->Release();
	memory->Release();
	level->Release();
	target->Release();
}

}
