/*
 * Compiles short HLSL sources whose uniforms are named with words the compiler reserves, and
 * checks that the names survive in the constant table, in error messages and in a real draw. Most
 * tests go through compileText and need no device; the last one draws with such a shader and reads
 * a pixel.
 */
#include "ShaderFixture.h"

#include <string>

namespace
{

// Outcome of one compile. The table is a reference the caller must release; it can be null, above
// all after a failure.
struct Compiled
{
	HRESULT result = E_FAIL;
	std::string errors;
	ID3DXConstantTable* table = nullptr;
};

Compiled compileText(const std::string& source, const char* profile)
{
	Compiled c;
	ID3DXBuffer* code = nullptr;
	ID3DXBuffer* errors = nullptr;
	c.result = D3DXCompileShader(source.c_str(), UINT(source.size()), nullptr, nullptr, "main", profile, 0, &code, &errors, &c.table);
	if (errors)
	{
		// The text is copied because the buffer is released right after.
		c.errors = static_cast<const char*>(errors->GetBufferPointer());
		errors->Release();
	}
	if (code)
		code->Release();
	return c;
}

// Words the HLSL front end reserves beyond Direct3D 9, used as names of uniforms.
const char* const UniformWords[] = { "point", "linear", "line", "triangle", "centroid", "sample", "Buffer", "cbuffer", "snorm",
	"unorm", "precise", "groupshared", "nointerpolation", "SamplerState", "Texture2D", "dword" };

// Each word stands in the declaration and twice in the body, so a rename that missed one use would
// not compile. The table must still find the uniform by the word as written, at register c7.
TEST(HlslCompileTest, ReservedWordsNamingUniformsCompileAndKeepTheirNamesInTheTable)
{
	for (const char* word : UniformWords)
	{
		const std::string w = word;
		const std::string source = "uniform float4 " + w + " : register(c7);\n"
			"float4 main() : COLOR0 { return " + w + " * 2.0f + " + w + ".x; }\n";
		Compiled c = compileText(source, "ps_3_0");
		ASSERT_EQ(c.result, D3D_OK) << w << ": " << c.errors;
		ASSERT_NE(c.table, nullptr);
		D3DXHANDLE handle = c.table->GetConstantByName(nullptr, word);
		ASSERT_NE(handle, nullptr) << w;
		D3DXCONSTANT_DESC desc;
		UINT count = 1;
		ASSERT_EQ(c.table->GetConstantDesc(handle, &desc, &count), D3D_OK);
		EXPECT_EQ(std::string(desc.Name), w);
		EXPECT_EQ(desc.RegisterSet, D3DXRS_FLOAT4);
		EXPECT_EQ(desc.RegisterIndex, 7u);
		c.table->Release();
	}
}

TEST(HlslCompileTest, ReservedWordNamingASamplerKeepsItsNameAndRegister)
{
	const std::string source =
		"sampler texture : register(s2);\n"
		"float4 main(float4 uv : TEXCOORD0) : COLOR0 { return tex2D(texture, uv.xy); }\n";
	Compiled c = compileText(source, "ps_3_0");
	ASSERT_EQ(c.result, D3D_OK) << c.errors;
	D3DXHANDLE handle = c.table->GetConstantByName(nullptr, "texture");
	ASSERT_NE(handle, nullptr);
	EXPECT_EQ(c.table->GetSamplerIndex(handle), 2u);
	c.table->Release();
}

TEST(HlslCompileTest, ReservedWordAsAModifierKeepsItsMeaning)
{
	// "linear" names a uniform and also qualifies an input; only the name is renamed.
	const std::string source =
		"uniform float4 linear : register(c3);\n"
		"struct InputData\n{\n\tlinear float4 Attr0 : TEXCOORD0;\n};\n"
		"float4 main(InputData i) : COLOR0 { return i.Attr0 * linear; }\n";
	Compiled c = compileText(source, "ps_3_0");
	ASSERT_EQ(c.result, D3D_OK) << c.errors;
	EXPECT_NE(c.table->GetConstantByName(nullptr, "linear"), nullptr);
	c.table->Release();
}

// Calling a uniform like a function forces an error that mentions it. The message must show
// 'point' and no trace of the "_k_" spelling.
TEST(HlslCompileTest, MessagesNameRenamedWordsAsWritten)
{
	const std::string source =
		"uniform float4 point : register(c3);\n"
		"float4 main() : COLOR0 { return point(1.0f); }\n";
	Compiled c = compileText(source, "ps_3_0");
	EXPECT_TRUE(FAILED(c.result));
	EXPECT_EQ(c.errors.find("_k_"), std::string::npos) << c.errors;
	EXPECT_NE(c.errors.find("'point'"), std::string::npos) << c.errors;
	if (c.table)
		c.table->Release();
}

class HlslCompileDrawTest : public ShaderFixture
{
};

// The value goes in by register number, not through a constant table, so the declared c43 must
// survive the rename. Red, green and blue differ, so swapped channels would show.
TEST_F(HlslCompileDrawTest, RenamedUniformIsSetByItsRegister)
{
	const char* pixelSource =
		"uniform float4 point : register(c43);\n"
		"struct OutputData\n{\n\tfloat4 Color0 : COLOR0;\n};\n"
		"void main(out OutputData o)\n{\n\to = (OutputData)0;\n\to.Color0 = point;\n}\n";
	use(PassVertexShader, pixelSource);
	const float value[4] = { 0.2f, 0.4f, 0.6f, 1.0f };
	ASSERT_EQ(m_device->SetPixelShaderConstantF(43, value, 1), D3D_OK);
	clear(D3DCOLOR_ARGB(0xFF, 0, 0, 0));
	ASSERT_EQ(drawStrip(fullQuad(0)), D3D_OK);
	std::vector<BYTE> pixels = readBackBuffer();
	EXPECT_EQ(pixel(pixels, 10, 10), bgra(unorm(0.2f), unorm(0.4f), unorm(0.6f), 0xFF));
}

}
