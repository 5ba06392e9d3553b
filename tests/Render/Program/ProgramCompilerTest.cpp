/*
 * Compiles small shader graphs to Direct3D 9 programs and checks the tables that come out:
 * registers, data offsets, sampler slots, hashes and costs. The local compile helper runs a new
 * ProgramCompilerWin32 for each graph and returns its resource, or null on failure. Graphs are
 * lists of nodes joined by edges that name nodes by number, so inserting a node shifts the numbers
 * after it. In makeGraph numbering starts at 0; in passGraph the caller's first node is number 2.
 * Failure cases capture the log and compare its lines with the reason expected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include "Common/LogCapture.h"
#include "Core/Guid.h"
#include "Platform/D3d9/D3dx9.h"
#include "Platform/D3d9/ShaderCode.h"
#include "ProgramTestGraphs.h"
#include "Render/Dx9/ProgramResourceDx9.h"
#include "Render/Dx9/Win32/ProgramCompilerWin32.h"

namespace korvane::render::test
{

using korvane::test::LogCapture;
namespace
{

using Uniform = ProgramResourceDx9::UniformEntry;
using Sampler = ProgramResourceDx9::SamplerEntry;

// Optimisation level 4 is used for each graph. The costs array is optional; when given it needs
// room for two values, vertex then pixel.
Ref<ProgramResourceDx9> compile(const ShaderGraph* graph, int32_t* costs = nullptr)
{
	Ref<IProgramCompiler> compiler = new ProgramCompilerWin32();
	return checkedCast<ProgramResourceDx9>(compiler->compile(graph, 4, false, costs));
}

// Compares all four fields so that a test can state a whole table entry in one expectation.
bool sameUniform(const Uniform& a, const Uniform& b)
{
	return a.registerIndex == b.registerIndex && a.registerCount == b.registerCount && a.offset == b.offset && a.length == b.length;
}

// Adler-32 as the checksum is defined: sums folded (x mod 65536 + 15 × x div 65536) after every
// 5550 bytes and once more at the end.
uint32_t foldedAdler32(const uint8_t* bytes, size_t size)
{
	// 65536 leaves 15 when divided by 65521, the Adler-32 modulus, so folding keeps the remainder:
	// 65536 becomes 15. It does not always reduce fully; 65530 stays 65530, where a true modulus
	// would give 9. The hashes must be compared with this form, not with a textbook version.
	auto fold = [](uint32_t x) { return (x & 0xFFFF) + 15 * (x >> 16); };
	uint32_t s1 = 1, s2 = 0, count = 0;
	for (size_t i = 0; i < size; ++i)
	{
		s1 += bytes[i];
		s2 += s1;
		// The interval keeps s2 within 32 bits. Over 5550 bytes of 255 it grows by about 3.93
		// billion from the bytes alone, and the folded starting sums still fit below 4.29 billion.
		if (++count == 5550)
		{
			s1 = fold(s1);
			s2 = fold(s2);
			count = 0;
		}
	}
	// When the size is an exact multiple of 5550 the sums have just been folded, and folding again
	// could change them. Empty input skips this too and gives 1.
	if (count)
	{
		s1 = fold(s1);
		s2 = fold(s2);
	}
	// The shift drops whatever s2 still has above its low 16 bits.
	return (s2 << 16) | s1;
}

}

TEST(ProgramCompilerTest, SignatureAndFlagsByOptimisationLevel)
{
	// Creating the compiler by its type name also proves that the class is registered under that
	// name.
	Ref<IProgramCompiler> compiler = checkedCast<IProgramCompiler>(TypeInfo::createInstanceByName(L"korvane.render.ProgramCompilerWin32").ptr());
	ASSERT_TRUE(compiler);
	EXPECT_EQ(compiler->getPlatformSignature(), L"DX9");

	struct Case
	{
		int32_t level;
		bool validate;
		uint32_t flags;
	};
	// Levels clamp to 0..4; without validation 2 (skip validation) is added.
	const Case cases[] = { { -3, false, 0x4 | 0x2 }, { 0, true, 0x4 }, { 1, true, 0x4000 }, { 2, true, 0x0 }, { 3, false, 0xC000 | 0x2 },
		{ 4, true, 0x8000 }, { 9, true, 0x8000 } };
	for (const Case& c : cases)
		EXPECT_EQ(ProgramCompilerWin32::getCompileFlags(c.level, c.validate), c.flags) << "level " << c.level;
}

TEST(ProgramCompilerTest, TintedTextureGivesItsTablesHashesAndCosts)
{
	// Starting at −1 makes a cost that was never filled in stand out.
	int32_t costs[2] = { -1, -1 };
	Ref<ProgramResourceDx9> resource = compile(tintedTextureGraph(), costs);
	ASSERT_TRUE(resource);
	ASSERT_TRUE(resource->vertexShader && resource->pixelShader);

	// "Tint" sits in c32 (generator's register of the name), one register, four floats.
	ASSERT_EQ(resource->pixelScalars.size(), 1u);
	EXPECT_TRUE(sameUniform(resource->pixelScalars[0], { 32, 1, 0, 4 }));
	EXPECT_TRUE(resource->vertexScalars.empty());
	EXPECT_EQ(resource->scalarParameterMap, (std::map<std::wstring, uint32_t>{ { L"Tint", 0 } }));
	EXPECT_EQ(resource->scalarParameterDataSize, 4u);

	ASSERT_EQ(resource->pixelSamplers.size(), 1u);
	EXPECT_EQ(resource->pixelSamplers[0].texture, 0);
	EXPECT_TRUE(resource->vertexSamplers.empty());
	EXPECT_EQ(resource->textureParameterMap, (std::map<std::wstring, uint32_t>{ { TintTextureName, 0 } }));
	EXPECT_EQ(resource->textureParameterDataSize, 1u);
	// The sampler's point filtering travels in the state block.
	EXPECT_FALSE(resource->state.getSamplerStates().empty());

	// The same checksum loop runs over both shaders; comparing the pointer picks the stored hash
	// that belongs to the code in hand.
	for (ID3DXBuffer* code : { resource->vertexShader.get(), resource->pixelShader.get() })
	{
		const uint32_t expected = foldedAdler32(static_cast<const uint8_t*>(code->GetBufferPointer()), code->GetBufferSize());
		EXPECT_EQ(code == resource->vertexShader.get() ? resource->vertexShaderHash : resource->pixelShaderHash, expected);
	}

	// Costs are the slot counts the layer recorded in each shader's code, vertex first.
	d3d9::ShaderCode vertexCode;
	d3d9::ShaderCode pixelCode;
	ASSERT_TRUE(d3d9::ShaderCode::read(resource->vertexShader->GetBufferPointer(), vertexCode));
	ASSERT_TRUE(d3d9::ShaderCode::read(resource->pixelShader->GetBufferPointer(), pixelCode));
	EXPECT_EQ(vertexCode.stage, d3d9::ShaderCode::Vertex);
	// Without this, a reader that found no count and a cost of 0 would agree and the comparison
	// below would prove nothing.
	EXPECT_GT(vertexCode.instructionSlots, 0u);
	EXPECT_EQ(costs[0], int32_t(vertexCode.instructionSlots));
	EXPECT_EQ(costs[1], int32_t(pixelCode.instructionSlots));
}

// Each value keeps the floats of all its registers: a float 4, a float4x4 16, ten float4 40, and
// ten floats 40 as well (one element a register, as uploaded), never 10.
TEST(ProgramCompilerTest, ScalarDataTakesEveryRegisterOfAValue)
{
	// The vertex flag picks which shader's table to look in. registerCount and length describe the
	// entry; dataSize is the total number of floats reserved.
	struct Case
	{
		const char* what;
		Ref<ShaderGraph> graph;
		bool vertex;
		uint16_t registerCount;
		uint16_t length;
		uint32_t dataSize;
	};
	// A constant index of 2 selects one element, yet the whole array must still be given registers
	// and data.
	const NodeSpec index = { "Scalar", "<value>2</value>" };
	// In the array cases the array is node 2, its index node 3 and the output node 4. Ten floats
	// show the difference between the sizes: length is 10, but ten registers of four floats need
	// 40.
	Case cases[] = {
		{ "float", passGraph({ uniformNode("F", "PtScalar"), { "PixelOutput", "" } }, { { 2, "Output", 3, "Input" } }), false, 1, 1, 4 },
		{ "float4x4",
			makeGraph({ PositionInput, uniformNode("M", "PtMatrix"), { "Transform", "" }, { "VertexOutput", "" }, { "Color", "<color>0, 0, 0, 255</color>" },
						  { "PixelOutput", "" } },
				{ { 0, "Output", 2, "Input" }, { 1, "Output", 2, "Transform" }, { 2, "Output", 3, "Input" }, { 4, "Output", 5, "Input" } }),
			true, 4, 16, 16 },
		{ "ten float4",
			passGraph({ { "IndexedUniform", "<parameterName>V</parameterName><type>PtVector</type><length>10</length>" }, index, { "PixelOutput", "" } },
				{ { 3, "Output", 2, "Index" }, { 2, "Output", 4, "Input" } }),
			false, 10, 40, 40 },
		{ "ten floats",
			passGraph({ { "IndexedUniform", "<parameterName>A</parameterName><type>PtScalar</type><length>10</length>" }, index, { "PixelOutput", "" } },
				{ { 3, "Output", 2, "Index" }, { 2, "Output", 4, "Input" } }),
			false, 10, 10, 40 },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		ASSERT_TRUE(c.graph);
		Ref<ProgramResourceDx9> resource = compile(c.graph);
		ASSERT_TRUE(resource);
		const auto& scalars = c.vertex ? resource->vertexScalars : resource->pixelScalars;
		ASSERT_EQ(scalars.size(), 1u);
		EXPECT_EQ(scalars[0].registerCount, c.registerCount);
		EXPECT_EQ(scalars[0].length, c.length);
		EXPECT_EQ(scalars[0].offset, 0);
		EXPECT_NE(scalars[0].registerIndex, 0);
		// For ten floats the upload reads 4 × 10 = 40 floats from offset 0, exactly the data size.
		// A size of 10 would let it run 30 floats past the end.
		EXPECT_EQ(resource->scalarParameterDataSize, c.dataSize);
		// What activation uploads lies inside the data.
		EXPECT_LE(uint32_t(scalars[0].offset) + 4u * scalars[0].registerCount, resource->scalarParameterDataSize);
	}
}

TEST(ProgramCompilerTest, ValuesAndTexturesSharedByBothShadersHaveOneSlot)
{
	// The vertex shader fetches the texture and scales it by "Shared"; the pixel shader samples
	// the same texture, scales it by "Shared" and multiplies in what the vertex shader passed.
	const std::string guid = "{00000000-0000-0000-0000-0000000000AA}";
	// Nodes 0 to 6 are the vertex side; its product goes through interpolator 7. Interpolator 8
	// carries the texture coordinate to the pixel side, nodes 9 to 14. "Shared" appears twice, as
	// nodes 5 and 11, so the two must be merged by name.
	Ref<ShaderGraph> graph = makeGraph({ PositionInput, { "VertexOutput", "" }, TexCoordInput, textureNode(guid), { "Sampler", "" },
										   uniformNode("Shared", "PtVector"), { "Mul", "" }, { "Interpolator", "" }, { "Interpolator", "" }, textureNode(guid),
										   { "Sampler", "" }, uniformNode("Shared", "PtVector"), { "Mul", "" }, { "Mul", "" }, { "PixelOutput", "" } },
		{ { 0, "Output", 1, "Input" }, { 3, "Output", 4, "Texture" }, { 2, "Output", 4, "TexCoord" }, { 4, "Output", 6, "Input1" },
			{ 5, "Output", 6, "Input2" }, { 6, "Output", 7, "Input" }, { 2, "Output", 8, "Input" }, { 9, "Output", 10, "Texture" },
			{ 8, "Output", 10, "TexCoord" }, { 10, "Output", 12, "Input1" }, { 11, "Output", 12, "Input2" }, { 7, "Output", 13, "Input1" },
			{ 12, "Output", 13, "Input2" }, { 13, "Output", 14, "Input" } });
	ASSERT_TRUE(graph);
	Ref<ProgramResourceDx9> resource = compile(graph);
	ASSERT_TRUE(resource);

	EXPECT_EQ(resource->scalarParameterMap, (std::map<std::wstring, uint32_t>{ { L"Shared", 0 } }));
	// Each shader keeps its own entry because each has its own registers, but both entries read
	// from offset 0. Separate slots would make the data 8 floats instead of 4.
	ASSERT_EQ(resource->vertexScalars.size(), 1u);
	ASSERT_EQ(resource->pixelScalars.size(), 1u);
	EXPECT_EQ(resource->vertexScalars[0].offset, 0);
	EXPECT_EQ(resource->pixelScalars[0].offset, 0);
	EXPECT_EQ(resource->scalarParameterDataSize, 4u);

	EXPECT_EQ(resource->textureParameterDataSize, 1u);
	ASSERT_EQ(resource->vertexSamplers.size(), 1u);
	ASSERT_EQ(resource->pixelSamplers.size(), 1u);
	EXPECT_EQ(resource->vertexSamplers[0].texture, 0);
	EXPECT_EQ(resource->pixelSamplers[0].texture, 0);
}

// Three failures at three stages: generating the HLSL, compiling it, and checking the sampler
// count. Each block has its own LogCapture, so a line from one cannot satisfy another.
TEST(ProgramCompilerTest, FailuresSayWhyAndGiveNothing)
{
	{
		LogCapture log;
		// A fragment position in the vertex graph: the generator refuses it.
		Ref<ShaderGraph> graph = makeGraph({ { "PixelOutput", "" }, { "Scalar", "" }, { "FragmentPosition", "" }, { "VertexOutput", "" } },
			{ { 1, "Output", 0, "Input" }, { 2, "Output", 3, "Input" } });
		ASSERT_TRUE(graph);
		EXPECT_FALSE(compile(graph));
		ASSERT_FALSE(log.lines().empty());
		EXPECT_EQ(log.lines().back(), L"ProgramCompilerWin32 failed; unable to generate HLSL");
	}
	{
		LogCapture log;
		EXPECT_FALSE(compile(uncompilableGraph()));
		const std::vector<std::wstring> lines = log.lines();
		// The compiler's message and the HLSL text run over several lines of the log.
		ASSERT_GE(lines.size(), 3u);
		// The search may match only at position 0, so this tests for a prefix.
		EXPECT_EQ(lines.front().rfind(L"HLSL compile error : \"", 0), 0u);
		EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::wstring& line) { return line.find(L"uniform float return") != std::wstring::npos; }));
		EXPECT_EQ(lines.back(), L"ProgramCompilerWin32 failed; unable to compile pixel shader");
	}
	{
		// Nine textures summed in the pixel shader.
		std::vector<NodeSpec> nodes = { TexCoordInput, { "Interpolator", "" } };
		std::vector<EdgeSpec> edges = { { 2, "Output", 3, "Input" } };
		int sum = -1;
		for (int i = 0; i < 9; ++i)
		{
			// The number is taken before the node is added, so it is the texture's own, and its
			// sampler is one higher. The first round gives texture 4 and sampler 5.
			const int texture = 2 + int(nodes.size());
			char guid[64];
			// A different identifier in each round keeps the nine textures from merging into one
			// slot.
			std::snprintf(guid, sizeof(guid), "{00000000-0000-0000-0000-0000000000%02X}", i + 1);
			nodes.push_back(textureNode(guid));
			nodes.push_back({ "Sampler", "" });
			edges.push_back({ texture, "Output", texture + 1, "Texture" });
			edges.push_back({ 3, "Output", texture + 1, "TexCoord" });
			// The first sampler starts the sum; each later round adds its sampler to it. In round
			// two the sampler is node 7 and the new sum is node 8, so round three starts at node
			// 9.
			if (sum < 0)
				sum = texture + 1;
			else
			{
				nodes.push_back({ "Add", "" });
				const int add = 2 + int(nodes.size()) - 1;
				edges.push_back({ sum, "Output", add, "Input1" });
				edges.push_back({ texture + 1, "Output", add, "Input2" });
				sum = add;
			}
		}
		nodes.push_back({ "PixelOutput", "" });
		edges.push_back({ sum, "Output", 2 + int(nodes.size()) - 1, "Input" });
		Ref<ShaderGraph> graph = passGraph(nodes, edges);
		ASSERT_TRUE(graph);
		LogCapture log;
		EXPECT_FALSE(compile(graph));
		ASSERT_FALSE(log.lines().empty());
		EXPECT_EQ(log.lines().back(), L"ProgramCompilerWin32 failed; too many pixel samplers used (max 8)");
	}
}

}
