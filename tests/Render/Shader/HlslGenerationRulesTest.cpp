/*
 * Pins down the text, registers, render states and log lines that the HLSL generator produces for
 * small node graphs. Most tests build node and edge lists, run them through generate, and compare
 * whole lines of the shader text or the complete error list. Edges refer to nodes by index, so the
 * order of a node list is part of each test. Expected variable names such as v0 follow the order
 * in which nodes are emitted, so a change in traversal order alters many expectations at once.
 */
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Platform/D3d9/D3d9Types.h"
#include "Render/Dx9/Hlsl/Hlsl.h"
#include "Render/Dx9/Hlsl/HlslContext.h"
#include "Render/Dx9/Hlsl/HlslProgram.h"
#include "Render/Dx9/Hlsl/HlslType.h"
#include "ShaderGraphTestSupport.h"

namespace korvane::render::test
{
namespace
{

using korvane::test::LogCapture;
using Pairs = StateBlockDx9::StateList;
using Lines = std::vector<std::wstring>;

const NodeSpec Position = { "VertexInput", "<name>Position</name><type>DtFloat3</type>" };

// Both strings go into the node's XML as they are, so they must not hold markup characters.
NodeSpec uniform(const std::string& name, const std::string& type)
{
	return { "Uniform", "<parameterName>" + name + "</parameterName><type>" + type + "</type>" };
}

// What one generator run leaves behind, kept together so that a test can check the result, the
// shaders and the log after the capture has ended.
struct Generated
{
	bool ok = false;
	HlslProgram program;
	Lines errors;
};

// If the graph cannot be built, the returned value keeps ok false and has no errors, so a failed
// ASSERT on ok follows the EXPECT recorded here.
Generated generate(const std::vector<NodeSpec>& nodes, const std::vector<EdgeSpec>& edges)
{
	Generated g;
	Ref<ShaderGraph> graph = makeGraph(nodes, edges);
	EXPECT_TRUE(graph);
	if (!graph)
		return g;
	// The capture starts after the graph is built, so the error lists hold what generation logs
	// and nothing from graph construction.
	LogCapture errors;
	g.ok = Hlsl::generateShader(graph, g.program);
	g.errors = errors.lines();
	return g;
}

// Needs a line break on both sides, so a match covers complete lines, leading tabs included, and a
// longer line containing the text does not count. `line` may itself join several lines with \r\n,
// which also checks that they are adjacent and in order. The very first line of a text cannot
// match.
bool hasLine(const std::wstring& text, const std::wstring& line)
{
	return text.find(L"\r\n" + line + L"\r\n") != std::wstring::npos;
}

// A graph whose vertex half passes the position through; the pixel half ends in node `pixel`.
std::vector<NodeSpec> withPass(std::vector<NodeSpec> pixelNodes)
{
	// Appending keeps the indices of the pixel nodes unchanged: with three of them at 0 to 2, the
	// position becomes node 3 and the vertex output node 4.
	pixelNodes.push_back(Position);
	pixelNodes.push_back({ "VertexOutput", "" });
	return pixelNodes;
}

// `firstPassNode` must equal the number of pixel nodes given to withPass, because that is where
// the position lands. With 3 it adds the edge from node 3 to node 4.
std::vector<EdgeSpec> withPassEdges(std::vector<EdgeSpec> edges, int firstPassNode)
{
	edges.push_back({ firstPassNode, "Output", firstPassNode + 1, "Input" });
	return edges;
}

}

// Six decimals where they read back as the value, else the shortest text that does; whole numbers
// keep a point; infinities and NaN, which have no literal, are divisions by zero.
TEST(HlslGenerationRulesTest, FloatsAreWrittenSoThatTheyReadBackExactly)
{
	// The texts are compared, not the numbers, so -0.0 must keep its sign. 128/255 shows the
	// switch to more digits: six decimals give 0.501961, which reads back as a different float,
	// while 0.5019608 gives the same one. 1e-7 would become zero with six decimals.
	const struct
	{
		float value;
		const wchar_t* text;
	} cases[] = {
		{ 0.5f, L"0.5" },
		{ 2.0f, L"2.0" },
		{ -0.25f, L"-0.25" },
		{ 0.1f, L"0.1" },
		{ 0.0f, L"0.0" },
		{ -0.0f, L"-0.0" },
		{ 1e-7f, L"1e-07" },
		{ 1.5e-6f, L"1.5e-06" },
		{ 128.0f / 255.0f, L"0.5019608" },
		{ 0.3333333f, L"0.3333333" },
		{ 4294967296.0f, L"4294967296.0" },
		{ 1e20f, L"1e+20" },
		{ std::numeric_limits<float>::max(), L"3.4028235e+38" },
		{ std::numeric_limits<float>::infinity(), L"(1.0f / 0.0f)" },
		{ -std::numeric_limits<float>::infinity(), L"(-1.0f / 0.0f)" },
		{ std::numeric_limits<float>::quiet_NaN(), L"(0.0f / 0.0f)" },
	};
	for (const auto& c : cases)
		EXPECT_EQ(c.text, formatHlslFloat(c.value)) << narrowText(c.text);
}

TEST(HlslGenerationRulesTest, GraphNeedsExactlyOneOutputOfEachKind)
{
	// In turn: no pixel output, two pixel outputs, two vertex outputs.
	const std::vector<std::vector<NodeSpec>> graphs = {
		{ Position, { "VertexOutput", "" } },
		{ Position, { "VertexOutput", "" }, { "PixelOutput", "" }, { "PixelOutput", "" } },
		{ Position, { "VertexOutput", "" }, { "VertexOutput", "" }, { "PixelOutput", "" } },
	};
	for (const auto& nodes : graphs)
	{
		// No edges are needed: the expected log holds only the count error, so the outputs are
		// counted before unconnected inputs are reported.
		Ref<ShaderGraph> graph = makeGraph(nodes, {});
		// The program starts with recognisable texts, which shows that a failed run leaves the
		// caller's program as it was.
		HlslProgram program(L"vertex", L"pixel", {}, {}, StateBlockDx9());
		LogCapture errors;
		EXPECT_FALSE(Hlsl::generateShader(graph, program));
		EXPECT_EQ(errors.lines(), Lines{ L"Unable to generate HLSL shader; incorrect number of outputs" });
		EXPECT_EQ(program.getVertexShader(), L"vertex");
		EXPECT_EQ(program.getPixelShader(), L"pixel");
	}
}

TEST(HlslGenerationRulesTest, FailuresAreLoggedDeepestFirst)
{
	// One graph that must fail, with the full log it must leave.
	struct Case
	{
		const char* what;
		std::vector<NodeSpec> nodes;
		std::vector<EdgeSpec> edges;
		// Compared as a whole, so an extra, missing or reordered line fails the case.
		Lines errors;
	};
	// Each failing node adds its line as the recursion unwinds, so the cause comes first, then its
	// consumers up to the output node, and last the half that failed. A missing input has no line
	// of its own; the node that needs it reports the failure. In the cycle, two Add nodes feed
	// each other and give just two Add lines, so the repeat is caught on re-entry and not at the
	// depth limit. The array case counts registers: 40 matrices of 4 give 160.
	const Case cases[] = {
		{ "node without emitter", withPass({ { "PixelOutput", "" }, { "Platform", "" }, { "Scalar", "" } }),
			withPassEdges({ { 1, "Output", 0, "Input" }, { 2, "Output", 1, "Other" } }, 3),
			{ L"No emitter for node korvane.render.Platform", L"Failed to emit korvane.render.PixelOutput",
				L"Unable to generate HLSL shader; emitter failed with pixel graph" } },
		{ "branch without emitter", withPass({ { "PixelOutput", "" }, { "Mul", "" }, { "Branch", "" }, { "Scalar", "" } }),
			withPassEdges({ { 1, "Output", 0, "Input" }, { 2, "Output", 1, "Input1" }, { 3, "Output", 1, "Input2" } }, 4),
			{ L"No emitter for node korvane.render.Branch", L"Failed to emit korvane.render.Mul", L"Failed to emit korvane.render.PixelOutput",
				L"Unable to generate HLSL shader; emitter failed with pixel graph" } },
		{ "dangling required input", withPass({ { "PixelOutput", "" }, { "Mul", "" }, { "Scalar", "" } }),
			withPassEdges({ { 1, "Output", 0, "Input" }, { 2, "Output", 1, "Input1" } }, 3),
			{ L"Failed to emit korvane.render.Mul", L"Failed to emit korvane.render.PixelOutput",
				L"Unable to generate HLSL shader; emitter failed with pixel graph" } },
		{ "cycle", withPass({ { "PixelOutput", "" }, { "Add", "" }, { "Add", "" }, { "Scalar", "" } }),
			withPassEdges({ { 1, "Output", 0, "Input" }, { 2, "Output", 1, "Input1" }, { 1, "Output", 2, "Input1" }, { 3, "Output", 1, "Input2" },
							  { 3, "Output", 2, "Input2" } },
				4),
			{ L"Failed to emit korvane.render.Add", L"Failed to emit korvane.render.Add", L"Failed to emit korvane.render.PixelOutput",
				L"Unable to generate HLSL shader; emitter failed with pixel graph" } },
		{ "vertex output unconnected", { { "PixelOutput", "" }, { "Scalar", "" }, { "VertexOutput", "" } }, { { 1, "Output", 0, "Input" } },
			{ L"Failed to emit korvane.render.VertexOutput", L"Unable to generate HLSL shader; emitter failed with vertex graph" } },
		{ "vertex input in the pixel graph", withPass({ { "PixelOutput", "" }, { "VertexInput", "<name>Uv</name>" } }),
			withPassEdges({ { 1, "Output", 0, "Input" } }, 2),
			{ L"Failed to emit korvane.render.VertexInput", L"Failed to emit korvane.render.PixelOutput",
				L"Unable to generate HLSL shader; emitter failed with pixel graph" } },
		{ "fragment position in the vertex graph", { { "PixelOutput", "" }, { "Scalar", "" }, { "FragmentPosition", "" }, { "VertexOutput", "" } },
			{ { 1, "Output", 0, "Input" }, { 2, "Output", 3, "Input" } },
			{ L"Failed to emit korvane.render.FragmentPosition", L"Failed to emit korvane.render.VertexOutput",
				L"Unable to generate HLSL shader; emitter failed with vertex graph" } },
		{ "swizzle of five", withPass({ { "PixelOutput", "" }, { "Swizzle", "<swizzle>xyzwx</swizzle>" }, { "Scalar", "" } }),
			withPassEdges({ { 1, "Output", 0, "Input" }, { 2, "Output", 1, "Input" } }, 3),
			{ L"Failed to emit korvane.render.Swizzle", L"Failed to emit korvane.render.PixelOutput",
				L"Unable to generate HLSL shader; emitter failed with pixel graph" } },
		{ "sine of a vector", withPass({ { "PixelOutput", "" }, { "Sin", "" }, { "Vector", "" } }),
			withPassEdges({ { 1, "Output", 0, "Input" }, { 2, "Output", 1, "Theta" } }, 3),
			{ L"Failed to emit korvane.render.Sin", L"Failed to emit korvane.render.PixelOutput",
				L"Unable to generate HLSL shader; emitter failed with pixel graph" } },
		{ "array beyond its registers",
			withPass({ { "PixelOutput", "" }, { "IndexedUniform", "<parameterName>Big</parameterName><type>PtMatrix</type><length>40</length>" },
				{ "Scalar", "" } }),
			withPassEdges({ { 1, "Output", 0, "Input" }, { 2, "Output", 1, "Index" } }, 3),
			{ L"Indexed array out-of-range; too many elements 160", L"Failed to emit korvane.render.IndexedUniform",
				L"Failed to emit korvane.render.PixelOutput", L"Unable to generate HLSL shader; emitter failed with pixel graph" } },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		Generated g = generate(c.nodes, c.edges);
		EXPECT_FALSE(g.ok);
		EXPECT_EQ(g.errors, c.errors);
	}
}

// A chain of Neg nodes longer than MaxDepth must end in an ordinary failure, since emission
// recurses from the output towards the sources.
TEST(HlslGenerationRulesTest, LongChainFailsInsteadOfExhaustingTheStack)
{
	std::vector<NodeSpec> nodes = withPass({ { "PixelOutput", "" }, { "Scalar", "" } });
	// The first two nodes are the pixel output and the scalar, so the pass-through pair sits at 2
	// and 3, and the first Neg becomes node 4.
	std::vector<EdgeSpec> edges = withPassEdges({}, 2);
	int previous = 1;
	for (int i = 0; i < HlslContext::MaxDepth + 10; ++i)
	{
		// The node is pushed before its edge is made, so size minus one is its own index: the
		// first edge runs from 1 to 4, the next from 4 to 5.
		nodes.push_back({ "Neg", "" });
		edges.push_back({ previous, "Output", int(nodes.size()) - 1, "Input" });
		previous = int(nodes.size()) - 1;
	}
	// Without this edge the chain would not be reachable from the output and the depth would not
	// be tested.
	edges.push_back({ previous, "Output", 0, "Input" });
	Generated g = generate(nodes, edges);
	EXPECT_FALSE(g.ok);
	ASSERT_FALSE(g.errors.empty());
	// Only the last line is fixed; how many lines come before it depends on MaxDepth.
	EXPECT_EQ(g.errors.back(), L"Unable to generate HLSL shader; emitter failed with pixel graph");
}

// A name's hash gives the first register to try, and a taken one pushes the uniform upward. Ab
// takes 36, so Ba moves to 37. World needs four registers in a row, hence mod 125: start 124 is
// the last that still fits below 128. It takes 45 to 48, and Bk, starting at 46, ends at 49. The
// result depends on visiting Input1 before Input2; the other way round, Ba would hold 36.
TEST(HlslGenerationRulesTest, RegistersComeFromTheNameAndProbeUpward)
{
	// Adler-32 (zlib) of the UTF-16LE names: "Ab" and "Ba" both 36 mod 128; "Color" 0 mod 128;
	// "World" 45 mod 125; "Bk" 46 mod 128, inside World's four registers.
	Generated g = generate(
		{ { "PixelOutput", "" }, { "Add", "" }, { "Add", "" }, uniform("Ab", "PtVector"), uniform("Ba", "PtVector"), uniform("Color", "PtVector"),
			Position, uniform("World", "PtMatrix"), { "Transform", "" }, uniform("Bk", "PtVector"), { "Mul", "" }, { "VertexOutput", "" } },
		{ { 1, "Output", 0, "Input" }, { 2, "Output", 1, "Input1" }, { 5, "Output", 1, "Input2" }, { 3, "Output", 2, "Input1" },
			{ 4, "Output", 2, "Input2" }, { 6, "Output", 8, "Input" }, { 7, "Output", 8, "Transform" }, { 8, "Output", 10, "Input1" },
			{ 9, "Output", 10, "Input2" }, { 10, "Output", 11, "Input" } });
	ASSERT_TRUE(g.ok);
	const std::wstring& pixel = g.program.getPixelShader();
	// One string for three lines also fixes the declaration order, which here is the order of
	// reading. Color's hash of 0 is expected to give c1.
	EXPECT_TRUE(hasLine(pixel, L"uniform float4 Ab : register(c36);\r\nuniform float4 Ba : register(c37);\r\nuniform float4 Color : register(c1);"))
		<< pixel;
	// World and Bk are read only by the vertex half, so they are looked for in its text.
	const std::wstring& vertex = g.program.getVertexShader();
	EXPECT_TRUE(hasLine(vertex, L"uniform float4x4 World : register(c45);\r\nuniform float4 Bk : register(c49);")) << vertex;
}

// Two separate nodes share one name, one in each half. Because the register comes from the name,
// both halves must arrive at c32, and each must declare it once.
TEST(HlslGenerationRulesTest, UniformOfBothHalvesIsDeclaredInEach)
{
	// "Tint": Adler-32 129892768, 32 mod 128.
	Generated g = generate({ { "PixelOutput", "" }, uniform("Tint", "PtVector"), Position, { "Mul", "" }, { "VertexOutput", "" },
							   uniform("Tint", "PtVector"), { "Add", "" } },
		{ { 1, "Output", 6, "Input1" }, { 1, "Output", 6, "Input2" }, { 6, "Output", 0, "Input" }, { 2, "Output", 3, "Input1" },
			{ 5, "Output", 3, "Input2" }, { 3, "Output", 4, "Input" } });
	ASSERT_TRUE(g.ok);
	for (const std::wstring* text : { &g.program.getVertexShader(), &g.program.getPixelShader() })
	{
		const std::wstring declaration = L"uniform float4 Tint : register(c32);";
		const size_t at = text->find(declaration);
		// If nothing was found, `at` + 1 wraps to 0 and the next search covers the whole text
		// again, so only this check fails.
		EXPECT_NE(at, std::wstring::npos) << *text;
		EXPECT_EQ(text->find(declaration, at + 1), std::wstring::npos) << *text;
	}
	// One node feeding both inputs of the Add is read once and reused.
	EXPECT_TRUE(hasLine(g.program.getPixelShader(), L"\tfloat4 v0 = Tint + Tint;")) << g.program.getPixelShader();
}

// The vector node is read three times, twice by the Add and once by the Mul, yet it is written
// only as v0. Emitting it again for each reader would add variables and shift the later numbers.
TEST(HlslGenerationRulesTest, SharedSourceIsWrittenOnce)
{
	Generated g = generate(withPass({ { "PixelOutput", "" }, { "Vector", "<value>1, 2, 3, 4</value>" }, { "Add", "" }, { "Mul", "" } }),
		withPassEdges({ { 1, "Output", 2, "Input1" }, { 1, "Output", 2, "Input2" }, { 2, "Output", 3, "Input1" }, { 1, "Output", 3, "Input2" },
						  { 3, "Output", 0, "Input" } },
			4));
	ASSERT_TRUE(g.ok);
	const std::wstring& pixel = g.program.getPixelShader();
	EXPECT_TRUE(hasLine(pixel, L"\tfloat4 v0 = float4(1.0, 2.0, 3.0, 4.0);\r\n\tfloat4 v1 = v0 + v0;\r\n\tfloat4 v2 = v1 * v0;")) << pixel;
}

TEST(HlslGenerationRulesTest, OutputNodeSetsTheRenderStatesInOrder)
{
	// With default settings the states that depend on a switched-off feature are left out: no
	// blend factors without blending, no alpha function without the alpha test, no stencil
	// operations without stencil. The colour mask 7 is red 1 + green 2 + blue 4, without alpha.
	Generated plain = generate(withPass({ { "PixelOutput", "" }, { "Scalar", "" } }), withPassEdges({ { 1, "Output", 0, "Input" } }, 2));
	ASSERT_TRUE(plain.ok);
	EXPECT_EQ(plain.program.getState().getRenderStates(),
		(Pairs{ { D3DRS_CULLMODE, D3DCULL_CCW }, { D3DRS_ALPHABLENDENABLE, 0 }, { D3DRS_ZENABLE, 1 }, { D3DRS_COLORWRITEENABLE, 7 },
			{ D3DRS_ZWRITEENABLE, 1 }, { D3DRS_ZFUNC, 4 }, { D3DRS_ALPHATESTENABLE, 0 }, { D3DRS_FILLMODE, 3 }, { D3DRS_STENCILENABLE, 0 } }));
	EXPECT_TRUE(plain.program.getState().isOpaque());
	// No sampler node is in the graph, so no sampler state may appear.
	EXPECT_TRUE(plain.program.getState().getSamplerStates().empty());

	// Turns the optional features on and moves the settings away from their defaults, so the
	// dependent states appear, each right after the switch it belongs to.
	Generated blended = generate(withPass({ { "PixelOutput",
										  "<cullMode>CmNever</cullMode><blendEnable>true</blendEnable><blendOperation>BoReverseSubtract</blendOperation>"
										  "<blendSource>BfSourceAlpha</blendSource><blendDestination>BfOneMinusSourceAlpha</blendDestination>"
										  "<colorWriteMask><red>true</red><green>false</green><blue>true</blue><alpha>true</alpha></colorWriteMask>"
										  "<depthEnable>false</depthEnable><depthWriteEnable>false</depthWriteEnable><depthFunction>CfAlways</depthFunction>"
										  "<alphaTestEnable>true</alphaTestEnable><alphaTestFunction>CfGreater</alphaTestFunction>"
										  "<alphaTestReference>16</alphaTestReference><wireframe>true</wireframe><stencilEnable>true</stencilEnable>"
										  "<stencilFail>SoZero</stencilFail><stencilZFail>SoInvert</stencilZFail><stencilPass>SoReplace</stencilPass>"
										  "<stencilFunction>CfNotEqual</stencilFunction><stencilReference>9</stencilReference><stencilMask>3</stencilMask>" },
									  { "Scalar", "" } }),
		withPassEdges({ { 1, "Output", 0, "Input" } }, 2));
	ASSERT_TRUE(blended.ok);
	// Direct3D 9's numbers: D3DCULL_NONE 1, D3DBLENDOP_REVSUBTRACT 3, D3DBLEND_SRCALPHA 5, D3DBLEND_INVSRCALPHA 6,
	// D3DCMP_ALWAYS 8, GREATER 5, NOTEQUAL 6, D3DFILL_WIREFRAME 2, D3DSTENCILOP_ZERO 2, INVERT 6, REPLACE 3.
	EXPECT_EQ(blended.program.getState().getRenderStates(),
		(Pairs{ { D3DRS_CULLMODE, 1 }, { D3DRS_ALPHABLENDENABLE, 1 }, { D3DRS_BLENDOP, 3 }, { D3DRS_SRCBLEND, 5 }, { D3DRS_DESTBLEND, 6 },
			{ D3DRS_ZENABLE, 0 }, { D3DRS_COLORWRITEENABLE, 13 }, { D3DRS_ZWRITEENABLE, 0 }, { D3DRS_ZFUNC, 8 }, { D3DRS_ALPHATESTENABLE, 1 },
			{ D3DRS_ALPHAFUNC, 5 }, { D3DRS_ALPHAREF, 16 }, { D3DRS_FILLMODE, 2 }, { D3DRS_STENCILENABLE, 1 }, { D3DRS_STENCILFAIL, 2 },
			{ D3DRS_STENCILZFAIL, 6 }, { D3DRS_STENCILPASS, 3 }, { D3DRS_STENCILFUNC, 6 }, { D3DRS_STENCILREF, 9 } }));
	EXPECT_FALSE(blended.program.getState().isOpaque());
}

// In the pixel half, two sampler nodes read one texture and must share a register. In the vertex
// half, two different textures need two registers, which start again at 0 although the pixel half
// uses s0 as well.
TEST(HlslGenerationRulesTest, SamplersShareByTextureAndVertexSamplersHaveStagesOfTheirOwn)
{
	// The ids differ so that sharing can be told apart from giving every sampler the same
	// register.
	const NodeSpec texture = { "Texture", "<external>{01234567-89AB-CDEF-0123-456789ABCDEF}</external>" };
	const NodeSpec other = { "Texture", "<external>{11111111-2222-3333-4444-555555555555}</external>" };
	Generated g = generate(
		{ { "PixelOutput", "" }, { "Add", "" }, texture,
			{ "Sampler", "<minFilter>FtPoint</minFilter><addressU>AdClamp</addressU><addressV>AdMirror</addressV><addressW>AdBorder</addressW>" },
			{ "Sampler", "<minFilter>FtAnisotropic</minFilter>" }, { "Vector", "" }, { "VertexOutput", "" }, other,
			{ "Sampler", "<lookup>LuCube</lookup><magFilter>FtPoint</magFilter>" }, { "Uniform", "<parameterName>Map</parameterName><type>PtTexture</type>" },
			{ "Sampler", "<lookup>LuVolume</lookup>" }, { "Add", "" } },
		{ { 1, "Output", 0, "Input" }, { 3, "Output", 1, "Input1" }, { 4, "Output", 1, "Input2" }, { 2, "Output", 3, "Texture" },
			{ 5, "Output", 3, "TexCoord" }, { 2, "Output", 4, "Texture" }, { 5, "Output", 4, "TexCoord" }, { 7, "Output", 8, "Texture" },
			{ 5, "Output", 8, "TexCoord" }, { 9, "Output", 10, "Texture" }, { 5, "Output", 10, "TexCoord" }, { 8, "Output", 11, "Input1" },
			{ 10, "Output", 11, "Input2" }, { 11, "Output", 6, "Input" } });
	ASSERT_TRUE(g.ok) << (g.errors.empty() ? L"" : g.errors.front());
	const std::wstring& pixel = g.program.getPixelShader();
	EXPECT_TRUE(hasLine(pixel, L"sampler sampler_0 : register(s0);")) << pixel;
	// A second declaration would mean that the sampler nodes were counted instead of the textures.
	EXPECT_EQ(pixel.find(L"sampler_1"), std::wstring::npos) << pixel;
	EXPECT_TRUE(hasLine(pixel, L"\tfloat4 v1 = tex2D(sampler_0, v0);\r\n\tfloat4 v2 = tex2D(sampler_0, v0);")) << pixel;

	const std::wstring& vertex = g.program.getVertexShader();
	EXPECT_TRUE(hasLine(vertex, L"sampler sampler_0 : register(s0);\r\nsampler sampler_1 : register(s1);")) << vertex;
	// Vertex shaders have no screen-space derivatives to choose a mip level from, so the lookups
	// must take an explicit level, which the lod forms read from the coordinate's w.
	EXPECT_TRUE(hasLine(vertex, L"\tfloat4 v1 = texCUBElod(sampler_0, v0);")) << vertex;
	EXPECT_TRUE(hasLine(vertex, L"\tfloat4 v2 = tex3Dlod(sampler_1, v0);")) << vertex;

	// An external texture is keyed by its id without braces and dashes behind a pmg_ prefix, a
	// uniform by its parameter name. The values are registers counted within their own half.
	EXPECT_EQ(g.program.getPixelTextures(), (HlslProgram::TextureMap{ { L"pmg_0123456789ABCDEF0123456789ABCDEF", 0 } }));
	EXPECT_EQ(g.program.getVertexTextures(), (HlslProgram::TextureMap{ { L"pmg_11111111222233334444555555555555", 0 }, { L"Map", 1 } }));

	// The first sampler node of a texture gives its states; vertex samplers sit at D3DVERTEXTEXTURESAMPLER0 + s.
	const auto& samplers = g.program.getState().getSamplerStates();
	// One shared pixel stage plus two vertex stages.
	ASSERT_EQ(samplers.size(), 3u);
	// The point filter and the three address modes come from the first sampler node; the second
	// node's anisotropic filter leaves no trace. Filters that the node does not set are linear.
	EXPECT_EQ(samplers.at(0), (Pairs{ { D3DSAMP_MINFILTER, D3DTEXF_POINT }, { D3DSAMP_MIPFILTER, D3DTEXF_LINEAR }, { D3DSAMP_MAGFILTER, D3DTEXF_LINEAR },
								  { D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP }, { D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR },
								  { D3DSAMP_ADDRESSW, D3DTADDRESS_BORDER }, { D3DSAMP_BORDERCOLOR, 0xFFFFFFFFu } }));
	EXPECT_EQ(samplers.at(D3DVERTEXTEXTURESAMPLER0),
		(Pairs{ { D3DSAMP_MINFILTER, D3DTEXF_LINEAR }, { D3DSAMP_MIPFILTER, D3DTEXF_LINEAR }, { D3DSAMP_MAGFILTER, D3DTEXF_POINT },
			{ D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP }, { D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP }, { D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP },
			{ D3DSAMP_BORDERCOLOR, 0xFFFFFFFFu } }));
	EXPECT_EQ(samplers.count(D3DVERTEXTEXTURESAMPLER0 + 1), 1u);

	// Matching text does not prove that the HLSL is valid, so both halves also go through the
	// compiler. Texture lookups in a vertex shader need shader model 3.
	EXPECT_EQ(compileError(vertex, "vs_3_0"), "");
	EXPECT_EQ(compileError(pixel, "ps_3_0"), "");
}

// The Sum node's N output feeds its own Input. This is not treated as a cycle, because N is the
// loop counter v0, known before the body is written. Both bounds are included, so the sum is 0 + 1
// + 2 + 3 = 6.
TEST(HlslGenerationRulesTest, LoopsInTheVertexShaderHaveNoUnrollAttribute)
{
	Generated g = generate({ { "PixelOutput", "" }, { "Scalar", "" }, { "Sum", "<from>0</from><to>3</to>" }, { "MixIn", "" }, { "VertexOutput", "" } },
		{ { 1, "Output", 0, "Input" }, { 2, "N", 2, "Input" }, { 2, "Output", 3, "X" }, { 3, "Output", 4, "Input" } });
	ASSERT_TRUE(g.ok);
	const std::wstring& vertex = g.program.getVertexShader();
	EXPECT_EQ(vertex.find(L"[unroll]"), std::wstring::npos) << vertex;
	// The total v1 is declared before the loop so that it is still in scope for the line after it.
	EXPECT_TRUE(hasLine(vertex, L"\tfloat v1 = 0;\r\n\tfor (float v0 = 0; v0 <= 3; ++v0)\r\n\t{\r\n\t\tv1 += v0;\r\n\t}")) << vertex;
	EXPECT_TRUE(hasLine(vertex, L"\tfloat4 v2 = float4(v1, 0.0f, 0.0f, 0.0f);")) << vertex;
}

// Each row builds a small pixel graph around one node and looks for the single line that node must
// produce. The rows also fix how operands of different width meet: a scalar is repeated, as in
// v0.xxx, a float2 is filled up with zeros to a float4, and where float3 is required a float4 is
// cut to .xyz.
TEST(HlslGenerationRulesTest, ExpressionRows)
{
	// Connects one source to a named input of the tested node.
	struct Pin
	{
		// Index into the row's `sources`, which are also the first nodes of the graph.
		int source;
		std::string name;
	};
	struct Case
	{
		const char* what;
		// Emitted before the tested node, so their variables come first: with two sources read,
		// the result is v2.
		std::vector<NodeSpec> sources;
		NodeSpec node;
		std::vector<Pin> pins;
		std::wstring line;
	};
	const NodeSpec f1 = { "Scalar", "<value>2</value>" };
	const NodeSpec f4 = { "Vector", "<value>1, 2, 3, 4</value>" };
	// Swizzles among the sources read the source before them.
	const NodeSpec f2 = { "Swizzle", "<swizzle>xy</swizzle>" };
	// As a swizzle reads its predecessor, neither f2 nor f3 may be the first source of a row.
	const NodeSpec f3 = { "Swizzle", "<swizzle>xyz</swizzle>" };
	// Special forms to keep in mind: a clamp from 0 to 1 turns into saturate, while any other
	// range keeps both bounds. The two polynomial coefficients belong to the powers 2 and 1,
	// highest first, with no constant term. A swizzle may mix components and constants, so w0
	// gives v0.w and 0.0f.
	const Case cases[] = {
		{ "add scalar to float3", { f1, f3 }, { "Add", "" }, { { 0, "Input1" }, { 1, "Input2" } }, L"\tfloat3 v2 = v0.xxx + v1;" },
		{ "sub float2 from float4", { f4, f2 }, { "Sub", "" }, { { 0, "Input1" }, { 1, "Input2" } }, L"\tfloat4 v2 = v0 - float4(v1.xy, 0, 0);" },
		{ "dot", { f4, f4 }, { "Dot", "" }, { { 0, "Input1" }, { 1, "Input2" } }, L"\tfloat v2 = dot(v0, v1);" },
		{ "length", { f4 }, { "Length", "" }, { { 0, "Input" } }, L"\tfloat v1 = length(v0);" },
		{ "lerp float2 to float4", { f4, f2, f1 }, { "Lerp", "" }, { { 1, "Input1" }, { 0, "Input2" }, { 2, "Blend" } },
			L"\tfloat2 v3 = lerp(float4(v1.xy, 0, 0), v0, v2);" },
		{ "clamp 0 to 1", { f1 }, { "Clamp", "" }, { { 0, "Input" } }, L"\tfloat v1 = saturate(v0);" },
		{ "clamp 0 to 2", { f1 }, { "Clamp", "<max>2</max>" }, { { 0, "Input" } }, L"\tfloat v1 = clamp(v0, 0.0, 2.0);" },
		{ "swizzle w0", { f4 }, { "Swizzle", "<swizzle>w0</swizzle>" }, { { 0, "Input" } }, L"\tfloat2 v1 = float2(v0.w, 0.0f);" },
		{ "polynomial of float2", { f1, f4, f2 }, { "Polynomial", "" }, { { 0, "X" }, { 2, "Coefficients" } },
			L"\tfloat v3 = v2.x * pow(v0, 2) + v2.y * v0;" },
		{ "log base 2", { f1 }, { "Log", "<base>LbTwo</base>" }, { { 0, "Input" } }, L"\tfloat v1 = log2(v0);" },
		{ "derivative y", { f1 }, { "Derivative", "<axis>DaY</axis>" }, { { 0, "Input" } }, L"\tfloat v1 = ddy(v0);" },
		{ "arc tangent", { f4, f2 }, { "ArcusTan", "" }, { { 1, "XY" } }, L"\tfloat v2 = atan2(v1.x, v1.y);" },
		{ "reflect", { f4, f3 }, { "Reflect", "" }, { { 1, "Direction" }, { 0, "Normal" } }, L"\tfloat3 v2 = reflect(v1, v0.xyz);" },
		{ "cross", { f4, f4 }, { "Cross", "" }, { { 0, "Input1" }, { 1, "Input2" } }, L"\tfloat3 v2 = cross(v0.xyz, v1.xyz);" },
		{ "pow", { f1, f4 }, { "Pow", "" }, { { 0, "Input" }, { 1, "Exponent" } }, L"\tfloat4 v2 = pow(v0.xxxx, v1);" },
		{ "mul add", { f1, f4, f2 }, { "MulAdd", "" }, { { 0, "Input1" }, { 1, "Input2" }, { 2, "Input3" } },
			L"\tfloat4 v3 = v0.xxxx * v1 + float4(v2.xy, 0, 0);" },
		{ "neg", { f1 }, { "Neg", "" }, { { 0, "Input" } }, L"\tfloat v1 = -v0;" },
		{ "fraction", { f4 }, { "Fraction", "" }, { { 0, "Input" } }, L"\tfloat4 v1 = frac(v0);" },
		{ "mix in with y only", { f1 }, { "MixIn", "" }, { { 0, "Y" } }, L"\tfloat4 v1 = float4(0.0f, v0, 0.0f, 0.0f);" },
		{ "target size", {}, { "TargetSize", "" }, {}, L"\tfloat2 v0 = _dx9_targetSize;" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		std::vector<NodeSpec> nodes = c.sources;
		std::vector<EdgeSpec> edges;
		// Starts at 1 because each swizzle needs a node before it. Only the sources are in the
		// list yet, so a tested Swizzle node is not wired here but through its pins.
		for (size_t i = 1; i < nodes.size(); ++i)
		{
			if (nodes[i].type == "Swizzle")
				edges.push_back({ int(i) - 1, "Output", int(i), "Input" });
		}
		// Index of the tested node. The pixel output follows at n + 1, the position at n + 2 and
		// the vertex output at n + 3. With no sources, as for the target size, n is 0 and the
		// result is v0.
		const int n = int(nodes.size());
		nodes.push_back(c.node);
		for (const Pin& pin : c.pins)
			edges.push_back({ pin.source, "Output", n, pin.name });
		nodes.push_back({ "PixelOutput", "" });
		edges.push_back({ n, "Output", n + 1, "Input" });
		nodes.push_back(Position);
		nodes.push_back({ "VertexOutput", "" });
		edges.push_back({ n + 2, "Output", n + 3, "Input" });
		Generated g = generate(nodes, edges);
		// A row that does not generate ends the whole test, so the rows after it are not run.
		ASSERT_TRUE(g.ok) << (g.errors.empty() ? L"" : g.errors.front());
		EXPECT_TRUE(hasLine(g.program.getPixelShader(), c.line)) << g.program.getPixelShader();
	}
}

// A float3 source must give exactly three scalars. All three are written, even v3, which nothing
// reads.
TEST(HlslGenerationRulesTest, MixOutGivesOneScalarPerComponent)
{
	Generated g = generate(withPass({ { "PixelOutput", "" }, { "Vector", "<value>1, 2, 3, 4</value>" }, { "Swizzle", "<swizzle>xyz</swizzle>" },
							   { "MixOut", "" }, { "MixIn", "" } }),
		withPassEdges({ { 1, "Output", 2, "Input" }, { 2, "Output", 3, "Input" }, { 3, "Z", 4, "X" }, { 3, "X", 4, "W" }, { 4, "Output", 0, "Input" } }, 5));
	ASSERT_TRUE(g.ok);
	// MixIn takes Z as its X and X as its W, so v4 and v2 land in the outer places and the
	// unconnected Y and Z inputs become 0.0f.
	EXPECT_TRUE(hasLine(g.program.getPixelShader(),
		L"\tfloat v2 = v1.x;\r\n\tfloat v3 = v1.y;\r\n\tfloat v4 = v1.z;\r\n\tfloat4 v5 = float4(v4, 0.0f, 0.0f, v2);"))
		<< g.program.getPixelShader();
}

}
