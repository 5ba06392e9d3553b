#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Render/Dx9/Hlsl/Hlsl.h"
#include "Render/Dx9/Hlsl/HlslProgram.h"
#include "ShaderGraphTestSupport.h"

namespace korvane::render::test
{
namespace
{

using korvane::test::LogCapture;
using Pairs = StateBlockDx9::StateList;

// Both texts of a graph as generation must write them, and the texture maps.
struct GraphCase
{
	const char* what;
	std::vector<NodeSpec> nodes;
	std::vector<EdgeSpec> edges;
	std::wstring vertex;
	std::wstring pixel;
	HlslProgram::TextureMap vertexTextures;
	HlslProgram::TextureMap pixelTextures;
};

const std::wstring Head =
	L"// THIS SHADER IS AUTOMATICALLY GENERATED! DO NOT EDIT!\n"
	L"\n"
	L"uniform float2 _dx9_targetSize : register(c0);\n"
	L"\n";

const std::wstring PositionOnlyInput =
	L"struct InputData\n"
	L"{\n"
	L"\tfloat3 Position : POSITION0;\n"
	L"};\n"
	L"\n";

const std::wstring PositionOnlyOutput =
	L"struct OutputData\n"
	L"{\n"
	L"\tfloat4 Position : POSITION0;\n"
	L"};\n"
	L"\n";

const std::wstring ColorOutput =
	L"struct OutputData\n"
	L"{\n"
	L"\tfloat4 Color0 : COLOR0;\n"
	L"};\n"
	L"\n";

// The vertex shader of a graph whose vertex half is only the position passed through.
const std::wstring PassVertex = Head + PositionOnlyInput + PositionOnlyOutput +
	L"void main(InputData i, out OutputData o)\n"
	L"{\n"
	L"\to = (OutputData)0;\n"
	L"\tfloat4 v0 = float4(i.Position.xyz, 1.0f);\n"
	L"\to.Position = v0;\n"
	L"}\n"
	L"\n";

NodeSpec vertexInput(const std::string& name, const std::string& usage, const std::string& type, int index)
{
	return { "VertexInput", "<name>" + name + "</name><usage>" + usage + "</usage><type>" + type + "</type><index>" +
		std::to_string(index) + "</index>" };
}

NodeSpec position()
{
	return vertexInput("Position", "DuPosition", "DtFloat3", 0);
}

NodeSpec uniform(const std::string& name, const std::string& type)
{
	return { "Uniform", "<parameterName>" + name + "</parameterName><type>" + type + "</type>" };
}

NodeSpec scalar(const std::string& value)
{
	return { "Scalar", "<value>" + value + "</value>" };
}

NodeSpec color(const std::string& rgba)
{
	return { "Color", "<color>" + rgba + "</color>" };
}

NodeSpec vector(const std::string& xyzw)
{
	return { "Vector", "<value>" + xyzw + "</value>" };
}

NodeSpec plain(const std::string& type)
{
	return { type, "" };
}

const std::vector<GraphCase>& graphCases()
{
	static const std::vector<GraphCase> cases = {
		{
			"constant colour",
			{ position(), plain("VertexOutput"), color("255, 0, 128, 255"), plain("PixelOutput") },
			{ { 0, "Output", 1, "Input" }, { 2, "Output", 3, "Input" } },
			PassVertex,
			Head + ColorOutput +
				L"void main(out OutputData o)\n"
				L"{\n"
				L"\to = (OutputData)0;\n"
				L"\tconst float4 v0 = float4(1.0, 0.0, 0.5019608, 1.0);\n"
				L"\to.Color0 = v0;\n"
				L"}\n"
				L"\n",
			{},
			{},
		},
		{
			// Adler-32 (zlib) of "World" in UTF-16LE is 202113545; 202113545 mod 125 = 45.
			"vertex transform with a float4x4 uniform",
			{ position(), uniform("World", "PtMatrix"), plain("Transform"), plain("VertexOutput"), color("0, 0, 0, 255"),
				plain("PixelOutput") },
			{ { 0, "Output", 2, "Input" }, { 1, "Output", 2, "Transform" }, { 2, "Output", 3, "Input" }, { 4, "Output", 5, "Input" } },
			Head +
				L"uniform float4x4 World : register(c45);\n"
				L"\n" +
				PositionOnlyInput + PositionOnlyOutput +
				L"void main(InputData i, out OutputData o)\n"
				L"{\n"
				L"\to = (OutputData)0;\n"
				L"\tfloat4 v0 = float4(i.Position.xyz, 1.0f);\n"
				L"\tfloat4 v1 = mul(World, v0);\n"
				L"\to.Position = v1;\n"
				L"}\n"
				L"\n",
			Head + ColorOutput +
				L"void main(out OutputData o)\n"
				L"{\n"
				L"\to = (OutputData)0;\n"
				L"\tconst float4 v0 = float4(0.0, 0.0, 0.0, 1.0);\n"
				L"\to.Color0 = v0;\n"
				L"}\n"
				L"\n",
			{},
			{},
		},
		{
			// "Tint": Adler-32 129892768, mod 128 = 32.
			"texture sample times a uniform tint",
			{ position(), plain("VertexOutput"), vertexInput("TexCoord", "DuCustom", "DtFloat2", 0), plain("Interpolator"),
				{ "Texture", "<external>{01234567-89AB-CDEF-0123-456789ABCDEF}</external>" }, plain("Sampler"),
				uniform("Tint", "PtVector"), plain("Mul"), plain("PixelOutput") },
			{ { 0, "Output", 1, "Input" }, { 2, "Output", 3, "Input" }, { 4, "Output", 5, "Texture" }, { 3, "Output", 5, "TexCoord" },
				{ 5, "Output", 7, "Input1" }, { 6, "Output", 7, "Input2" }, { 7, "Output", 8, "Input" } },
			Head +
				L"struct InputData\n"
				L"{\n"
				L"\tfloat2 TexCoord : TEXCOORD0;\n"
				L"\tfloat3 Position : POSITION0;\n"
				L"};\n"
				L"\n"
				L"struct OutputData\n"
				L"{\n"
				L"\tfloat4 Attr0 : TEXCOORD0;\n"
				L"\tfloat4 Position : POSITION0;\n"
				L"};\n"
				L"\n"
				L"void main(InputData i, out OutputData o)\n"
				L"{\n"
				L"\to = (OutputData)0;\n"
				L"\tfloat2 v0 = i.TexCoord;\n"
				L"\to.Attr0.xy = v0;\n"
				L"\tfloat4 v1 = float4(i.Position.xyz, 1.0f);\n"
				L"\to.Position = v1;\n"
				L"}\n"
				L"\n",
			Head +
				L"sampler sampler_0 : register(s0);\n"
				L"uniform float4 Tint : register(c32);\n"
				L"\n"
				L"struct InputData\n"
				L"{\n"
				L"\tfloat4 Attr0 : TEXCOORD0;\n"
				L"};\n"
				L"\n" +
				ColorOutput +
				L"void main(InputData i, out OutputData o)\n"
				L"{\n"
				L"\to = (OutputData)0;\n"
				L"\tfloat4 v0 = tex2D(sampler_0, i.Attr0.xy);\n"
				L"\tfloat4 v1 = v0 * Tint;\n"
				L"\to.Color0 = v1;\n"
				L"}\n"
				L"\n",
			{},
			{ { L"pmg_0123456789ABCDEF0123456789ABCDEF", 0 } },
		},
		{
			// float2 into Attr0.xy, float3 opens Attr1, the float fills Attr0.z.
			"interpolated values packed into registers",
			{ position(), plain("VertexOutput"), vertexInput("Uv", "DuCustom", "DtFloat2", 0), vertexInput("Dir", "DuCustom", "DtFloat3", 1),
				vertexInput("Fade", "DuCustom", "DtFloat1", 2), plain("Interpolator"), plain("Interpolator"), plain("Interpolator"),
				plain("Add"), plain("Mul"), plain("PixelOutput") },
			{ { 0, "Output", 1, "Input" }, { 2, "Output", 5, "Input" }, { 3, "Output", 6, "Input" }, { 4, "Output", 7, "Input" },
				{ 5, "Output", 8, "Input1" }, { 6, "Output", 8, "Input2" }, { 8, "Output", 9, "Input1" }, { 7, "Output", 9, "Input2" },
				{ 9, "Output", 10, "Input" } },
			Head +
				L"struct InputData\n"
				L"{\n"
				L"\tfloat2 Uv : TEXCOORD0;\n"
				L"\tfloat3 Dir : TEXCOORD1;\n"
				L"\tfloat Fade : TEXCOORD2;\n"
				L"\tfloat3 Position : POSITION0;\n"
				L"};\n"
				L"\n"
				L"struct OutputData\n"
				L"{\n"
				L"\tfloat4 Attr0 : TEXCOORD0;\n"
				L"\tfloat4 Attr1 : TEXCOORD1;\n"
				L"\tfloat4 Position : POSITION0;\n"
				L"};\n"
				L"\n"
				L"void main(InputData i, out OutputData o)\n"
				L"{\n"
				L"\to = (OutputData)0;\n"
				L"\tfloat2 v0 = i.Uv;\n"
				L"\to.Attr0.xy = v0;\n"
				L"\tfloat3 v1 = i.Dir;\n"
				L"\to.Attr1.xyz = v1;\n"
				L"\tfloat v2 = i.Fade;\n"
				L"\to.Attr0.z = v2;\n"
				L"\tfloat4 v3 = float4(i.Position.xyz, 1.0f);\n"
				L"\to.Position = v3;\n"
				L"}\n"
				L"\n",
			Head +
				L"struct InputData\n"
				L"{\n"
				L"\tfloat4 Attr0 : TEXCOORD0;\n"
				L"\tfloat4 Attr1 : TEXCOORD1;\n"
				L"};\n"
				L"\n" +
				ColorOutput +
				L"void main(InputData i, out OutputData o)\n"
				L"{\n"
				L"\to = (OutputData)0;\n"
				L"\tfloat3 v0 = float3(i.Attr0.xy.xy, 0) + i.Attr1.xyz;\n"
				L"\tfloat3 v1 = v0 * i.Attr0.z.xxx;\n"
				L"\to.Color0 = float4(v1.xyz, 0);\n"
				L"}\n"
				L"\n",
			{},
			{},
		},
		{
			// "Fade": Adler-32 114819441, mod 128 = 113.
			"conditional",
			{ position(), plain("VertexOutput"), { "Conditional", "<branch>BrDynamic</branch><operator>CoGreater</operator>" },
				scalar("0.25"), uniform("Fade", "PtScalar"), color("255, 0, 0, 255"), vector("0, 0, 1, 1"), plain("PixelOutput") },
			{ { 0, "Output", 1, "Input" }, { 3, "Output", 2, "Input" }, { 4, "Output", 2, "Reference" }, { 5, "Output", 2, "CaseTrue" },
				{ 6, "Output", 2, "CaseFalse" }, { 2, "Output", 7, "Input" } },
			PassVertex,
			Head +
				L"uniform float Fade : register(c113);\n"
				L"\n" +
				ColorOutput +
				L"void main(out OutputData o)\n"
				L"{\n"
				L"\to = (OutputData)0;\n"
				L"\tconst float v0 = 0.25;\n"
				L"\tfloat4 v3;\n"
				L"\t[branch]\n"
				L"\tif (v0 > Fade)\n"
				L"\t{\n"
				L"\t\tconst float4 v1 = float4(1.0, 0.0, 0.0, 1.0);\n"
				L"\t\tv3 = v1;\n"
				L"\t}\n"
				L"\telse\n"
				L"\t{\n"
				L"\t\tfloat4 v2 = float4(0.0, 0.0, 1.0, 1.0);\n"
				L"\t\tv3 = v2;\n"
				L"\t}\n"
				L"\to.Color0 = v3;\n"
				L"}\n"
				L"\n",
			{},
			{},
		},
		{
			// "Time": Adler-32 127664528, mod 128 = 16.
			"switch",
			{ position(), plain("VertexOutput"), { "Switch", "<branch>BrStatic</branch><cases><item>1</item><item>3</item></cases>" },
				uniform("Time", "PtScalar"), color("0, 255, 0, 255"), scalar("0.5"), vector("0.25, 0.25, 0.25, 1"), plain("PixelOutput") },
			{ { 0, "Output", 1, "Input" }, { 3, "Output", 2, "Select" }, { 4, "Output", 2, "Case 1" }, { 5, "Output", 2, "Case 3" },
				{ 6, "Output", 2, "Default" }, { 2, "Output", 7, "Input" } },
			PassVertex,
			Head +
				L"uniform float Time : register(c16);\n"
				L"\n" +
				ColorOutput +
				L"void main(out OutputData o)\n"
				L"{\n"
				L"\to = (OutputData)0;\n"
				L"\tfloat4 v3 = 0;\n"
				L"\t[flatten]\n"
				L"\tif (int(Time) == 1)\n"
				L"\t{\n"
				L"\t\tconst float4 v0 = float4(0.0, 1.0, 0.0, 1.0);\n"
				L"\t\tv3 = v0;\n"
				L"\t}\n"
				L"\telse if (int(Time) == 3)\n"
				L"\t{\n"
				L"\t\tconst float v1 = 0.5;\n"
				L"\t\tv3 = v1.xxxx;\n"
				L"\t}\n"
				L"\telse\n"
				L"\t{\n"
				L"\t\tfloat4 v2 = float4(0.25, 0.25, 0.25, 1.0);\n"
				L"\t\tv3 = v2;\n"
				L"\t}\n"
				L"\to.Color0 = v3;\n"
				L"}\n"
				L"\n",
			{},
			{},
		},
		{
			"sum",
			{ position(), plain("VertexOutput"), { "Sum", "<from>0</from><to>3</to>" }, plain("Mul"), scalar("0.0625"), plain("PixelOutput") },
			{ { 0, "Output", 1, "Input" }, { 2, "N", 3, "Input1" }, { 4, "Output", 3, "Input2" }, { 3, "Output", 2, "Input" },
				{ 2, "Output", 5, "Input" } },
			PassVertex,
			Head + ColorOutput +
				L"void main(out OutputData o)\n"
				L"{\n"
				L"\to = (OutputData)0;\n"
				L"\tfloat v1 = 0;\n"
				L"\t[unroll]\n"
				L"\tfor (float v0 = 0; v0 <= 3; ++v0)\n"
				L"\t{\n"
				L"\t\tconst float v2 = 0.0625;\n"
				L"\t\tfloat v3 = v0 * v2;\n"
				L"\t\tv1 += v3;\n"
				L"\t}\n"
				L"\to.Color0 = v1.xxxx;\n"
				L"}\n"
				L"\n",
			{},
			{},
		},
		{
			"iterate with an initial value",
			{ position(), plain("VertexOutput"), { "Iterate", "<from>1</from><to>2</to>" }, plain("Mul"), scalar("0.25"), scalar("0.5"),
				plain("PixelOutput") },
			{ { 0, "Output", 1, "Input" }, { 2, "N", 3, "Input1" }, { 4, "Output", 3, "Input2" }, { 3, "Output", 2, "Input" },
				{ 5, "Output", 2, "Initial" }, { 2, "Output", 6, "Input" } },
			PassVertex,
			Head + ColorOutput +
				L"void main(out OutputData o)\n"
				L"{\n"
				L"\to = (OutputData)0;\n"
				L"\tconst float v4 = 0.5;\n"
				L"\tfloat v1 = v4;\n"
				L"\t[unroll]\n"
				L"\tfor (float v0 = 1; v0 <= 2; ++v0)\n"
				L"\t{\n"
				L"\t\tconst float v2 = 0.25;\n"
				L"\t\tfloat v3 = v0 * v2;\n"
				L"\t\tv1 = v3;\n"
				L"\t}\n"
				L"\to.Color0 = v1.xxxx;\n"
				L"}\n"
				L"\n",
			{},
			{},
		},
		{
			"discard by fragment position",
			{ position(), plain("VertexOutput"), plain("FragmentPosition"), { "Swizzle", "<swizzle>x</swizzle>" }, scalar("32"),
				color("255, 255, 255, 255"), plain("Discard"), plain("PixelOutput") },
			{ { 0, "Output", 1, "Input" }, { 2, "Output", 3, "Input" }, { 3, "Output", 6, "Input" }, { 4, "Output", 6, "Reference" },
				{ 5, "Output", 6, "Pass" }, { 6, "Output", 7, "Input" } },
			PassVertex,
			Head + ColorOutput +
				L"void main(float2 vPos : VPOS, out OutputData o)\n"
				L"{\n"
				L"\to = (OutputData)0;\n"
				L"\tfloat2 v0 = vPos;\n"
				L"\tfloat v1 = float(v0.x);\n"
				L"\tconst float v2 = 32.0;\n"
				L"\t[branch]\n"
				L"\tif (v1 >= v2)\n"
				L"\t\tdiscard;\n"
				L"\tconst float4 v3 = float4(1.0, 1.0, 1.0, 1.0);\n"
				L"\tfloat4 v4 = v3;\n"
				L"\to.Color0 = v4;\n"
				L"}\n"
				L"\n",
			{},
			{},
		},
		{
			"vertex texture fetch",
			{ position(), vertexInput("Uv", "DuCustom", "DtFloat2", 0), { "Texture", "<external>{00112233-4455-6677-8899-AABBCCDDEEFF}</external>" },
				{ "Sampler", "<minFilter>FtPoint</minFilter><mipFilter>FtPoint</mipFilter><magFilter>FtPoint</magFilter>" },
				plain("Interpolator"), plain("PixelOutput"), plain("VertexOutput") },
			{ { 2, "Output", 3, "Texture" }, { 1, "Output", 3, "TexCoord" }, { 3, "Output", 4, "Input" }, { 4, "Output", 5, "Input" },
				{ 0, "Output", 6, "Input" } },
			Head +
				L"sampler sampler_0 : register(s0);\n"
				L"\n"
				L"struct InputData\n"
				L"{\n"
				L"\tfloat2 Uv : TEXCOORD0;\n"
				L"\tfloat3 Position : POSITION0;\n"
				L"};\n"
				L"\n"
				L"struct OutputData\n"
				L"{\n"
				L"\tfloat4 Attr0 : TEXCOORD0;\n"
				L"\tfloat4 Position : POSITION0;\n"
				L"};\n"
				L"\n"
				L"void main(InputData i, out OutputData o)\n"
				L"{\n"
				L"\to = (OutputData)0;\n"
				L"\tfloat2 v0 = i.Uv;\n"
				L"\tfloat4 v1 = tex2Dlod(sampler_0, float4(v0.xy, 0, 0));\n"
				L"\to.Attr0.xyzw = v1;\n"
				L"\tfloat4 v2 = float4(i.Position.xyz, 1.0f);\n"
				L"\to.Position = v2;\n"
				L"}\n"
				L"\n",
			Head +
				L"struct InputData\n"
				L"{\n"
				L"\tfloat4 Attr0 : TEXCOORD0;\n"
				L"};\n"
				L"\n" +
				ColorOutput +
				L"void main(InputData i, out OutputData o)\n"
				L"{\n"
				L"\to = (OutputData)0;\n"
				L"\to.Color0 = i.Attr0.xyzw;\n"
				L"}\n"
				L"\n",
			{ { L"pmg_00112233445566778899AABBCCDDEEFF", 0 } },
			{},
		},
		{
			"swizzle, mix and lerp chain",
			{ position(), plain("VertexOutput"), vector("0.1, 0.2, 0.3, 0.4"), { "Swizzle", "<swizzle>zY1</swizzle>" }, plain("MixIn"),
				scalar("0.5"), scalar("0.25"), plain("Lerp"), plain("PixelOutput") },
			{ { 0, "Output", 1, "Input" }, { 2, "Output", 3, "Input" }, { 5, "Output", 4, "Y" }, { 3, "Output", 7, "Input1" },
				{ 4, "Output", 7, "Input2" }, { 6, "Output", 7, "Blend" }, { 7, "Output", 8, "Input" } },
			PassVertex,
			Head + ColorOutput +
				L"void main(out OutputData o)\n"
				L"{\n"
				L"\to = (OutputData)0;\n"
				L"\tfloat4 v0 = float4(0.1, 0.2, 0.3, 0.4);\n"
				L"\tfloat3 v1 = float3(v0.z, v0.y, 1.0f);\n"
				L"\tconst float v2 = 0.5;\n"
				L"\tfloat4 v3 = float4(0.0f, v2, 0.0f, 0.0f);\n"
				L"\tconst float v4 = 0.25;\n"
				L"\tfloat3 v5 = lerp(float4(v1.xyz, 0), v3, v4);\n"
				L"\to.Color0 = float4(v5.xyz, 0);\n"
				L"}\n"
				L"\n",
			{},
			{},
		},
		{
			// "Offset": Adler-32 270140008, mod 128 = 104. Missing rows are whole float4 rows.
			"matrix with only a translation",
			{ position(), { "Matrix", "" }, uniform("Offset", "PtVector"), plain("Transform"), plain("VertexOutput"), color("0, 0, 255, 255"),
				plain("PixelOutput") },
			{ { 2, "Output", 1, "Translate" }, { 0, "Output", 3, "Input" }, { 1, "Output", 3, "Transform" }, { 3, "Output", 4, "Input" },
				{ 5, "Output", 6, "Input" } },
			Head +
				L"uniform float4 Offset : register(c104);\n"
				L"\n" +
				PositionOnlyInput + PositionOnlyOutput +
				L"void main(InputData i, out OutputData o)\n"
				L"{\n"
				L"\to = (OutputData)0;\n"
				L"\tfloat4 v0 = float4(i.Position.xyz, 1.0f);\n"
				L"\tfloat4x4 v1 = \n"
				L"\t{\n"
				L"\t\tfloat4(1.0f, 0.0f, 0.0f, 0.0f),\n"
				L"\t\tfloat4(0.0f, 1.0f, 0.0f, 0.0f),\n"
				L"\t\tfloat4(0.0f, 0.0f, 1.0f, 0.0f),\n"
				L"\t\tOffset\n"
				L"\t};\n"
				L"\tfloat4 v2 = mul(v1, v0);\n"
				L"\to.Position = v2;\n"
				L"}\n"
				L"\n",
			Head + ColorOutput +
				L"void main(out OutputData o)\n"
				L"{\n"
				L"\to = (OutputData)0;\n"
				L"\tconst float4 v0 = float4(0.0, 0.0, 1.0, 1.0);\n"
				L"\to.Color0 = v0;\n"
				L"}\n"
				L"\n",
			{},
			{},
		},
		{
			// 2^32 as a float is written with its point; without it the compiler reads an integer too big.
			"whole number of 2^32 and a vertex shader without inputs",
			{ vector("0, 0, 0.5, 1"), plain("VertexOutput"), scalar("4294967296"), plain("PixelOutput") },
			{ { 0, "Output", 1, "Input" }, { 2, "Output", 3, "Input" } },
			Head + PositionOnlyOutput +
				L"void main(out OutputData o)\n"
				L"{\n"
				L"\to = (OutputData)0;\n"
				L"\tfloat4 v0 = float4(0.0, 0.0, 0.5, 1.0);\n"
				L"\to.Position = v0;\n"
				L"}\n"
				L"\n",
			Head + ColorOutput +
				L"void main(out OutputData o)\n"
				L"{\n"
				L"\to = (OutputData)0;\n"
				L"\tconst float v0 = 4294967296.0;\n"
				L"\to.Color0 = v0.xxxx;\n"
				L"}\n"
				L"\n",
			{},
			{},
		},
		{
			// "Bones": Adler-32 186909176; 16 registers from 128 + 186909176 mod 113 = 185.
			// "point": Adler-32 217580075, mod 128 = 43; a word the HLSL front end reserves.
			"indexed uniform array and a reserved uniform name",
			{ position(), { "IndexedUniform", "<parameterName>Bones</parameterName><type>PtMatrix</type><length>4</length>" }, scalar("2"),
				plain("Transform"), plain("VertexOutput"), uniform("point", "PtScalar"), plain("PixelOutput") },
			{ { 2, "Output", 1, "Index" }, { 0, "Output", 3, "Input" }, { 1, "Output", 3, "Transform" }, { 3, "Output", 4, "Input" },
				{ 5, "Output", 6, "Input" } },
			Head +
				L"uniform float4x4 Bones[4] : register(c185);\n"
				L"\n" +
				PositionOnlyInput + PositionOnlyOutput +
				L"void main(InputData i, out OutputData o)\n"
				L"{\n"
				L"\to = (OutputData)0;\n"
				L"\tfloat4 v0 = float4(i.Position.xyz, 1.0f);\n"
				L"\tconst float v1 = 2.0;\n"
				L"\tfloat4x4 v2 = Bones[v1];\n"
				L"\tfloat4 v3 = mul(v2, v0);\n"
				L"\to.Position = v3;\n"
				L"}\n"
				L"\n",
			Head +
				L"uniform float point : register(c43);\n"
				L"\n" +
				ColorOutput +
				L"void main(out OutputData o)\n"
				L"{\n"
				L"\to = (OutputData)0;\n"
				L"\to.Color0 = point.xxxx;\n"
				L"}\n"
				L"\n",
			{},
			{},
		},
	};
	return cases;
}

}

TEST(HlslGeneratorTest, SmallGraphsGenerateTheirTextsExactly)
{
	for (const GraphCase& c : graphCases())
	{
		SCOPED_TRACE(c.what);
		Ref<ShaderGraph> graph = makeGraph(c.nodes, c.edges);
		ASSERT_TRUE(graph);
		ASSERT_EQ(graph->getNodes().size(), c.nodes.size());
		ASSERT_EQ(graph->getEdges().size(), c.edges.size());

		HlslProgram program;
		LogCapture errors;
		ASSERT_TRUE(Hlsl::generateShader(graph, program));
		EXPECT_TRUE(errors.lines().empty());
		EXPECT_EQ(program.getVertexShader(), crlf(c.vertex));
		EXPECT_EQ(program.getPixelShader(), crlf(c.pixel));
		EXPECT_EQ(program.getVertexTextures(), c.vertexTextures);
		EXPECT_EQ(program.getPixelTextures(), c.pixelTextures);
	}
}

TEST(HlslGeneratorTest, EveryGeneratedPairCompilesForShaderModel3)
{
	for (const GraphCase& c : graphCases())
	{
		SCOPED_TRACE(c.what);
		Ref<ShaderGraph> graph = makeGraph(c.nodes, c.edges);
		HlslProgram program;
		ASSERT_TRUE(Hlsl::generateShader(graph, program));
		EXPECT_EQ(compileError(program.getVertexShader(), "vs_3_0"), "");
		EXPECT_EQ(compileError(program.getPixelShader(), "ps_3_0"), "");
	}
}

}
