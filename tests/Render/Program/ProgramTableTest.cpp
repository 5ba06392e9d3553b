/*
 * Checks how the render system treats the parameter tables of a program resource, both when the
 * program is created and when parameters are written. One test damages a single table entry at a
 * time and expects creation to be refused with one logged reason. The other two write their own
 * scalar tables, create the program, set parameters by handle, draw a quad and compare every
 * pixel. In those tables the map leads from a name to an offset in the scalar data, and the scalar
 * entry carries that offset on to shader registers, so map, entry and data size must agree.
 */
#include <functional>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Render/Dx9/RenderFixture.h"

namespace korvane::render::test
{

using korvane::test::LogCapture;
namespace
{

// Three floats in three registers, read back as the pixel's red, green and blue.
const char* FloatArrayPixelShader = R"(
uniform float Values[3] : register(c1);
float4 main(float4 uvw : TEXCOORD0) : COLOR0
{
	return float4(Values[0], Values[1], Values[2], 1.0f);
}
)";

// Two neighbouring parameters; only the second reaches the pixels.
const char* TwoVectorPixelShader = R"(
uniform float4 First : register(c1);
uniform float4 Second : register(c2);
float4 main(float4 uvw : TEXCOORD0) : COLOR0
{
	return Second;
}
)";

class ProgramTableTest : public RenderFixture
{
protected:
	// Keeps the vertex side of the colour program and swaps in another pixel shader. The pixel
	// scalars and the name map are emptied because they describe the replaced shader; the caller
	// must fill both again and set scalarParameterDataSize, which still has the colour program's
	// value.
	Ref<ProgramResourceDx9> resourceWith(const char* pixelShader, uint32_t hash)
	{
		Ref<ProgramResourceDx9> resource = makeProgramResource(ColorPixelShader, hash);
		resource->pixelShader = compileShader(pixelShader, "ps_3_0");
		resource->pixelScalars.clear();
		resource->scalarParameterMap.clear();
		return resource;
	}

	// Answers no bytes when the target or the quad could not be made, so callers assert that the
	// result is not empty before comparing pixels.
	std::vector<uint8_t> drawOnce(IProgram* program)
	{
		Ref<RenderTargetSet> set = createTargetSet(8, 8, TfR8G8B8A8);
		Ref<VertexBuffer> quad = createQuad();
		EXPECT_TRUE(set && quad);
		if (!set || !quad)
			return {};
		drawFrame(set, program, quad, nullptr, strip());
		return readTarget(set);
	}
};

// Tables read from a database are checked before the program is made: anything pointing past
// the data, the texture table, the constant registers or the sampler stages refuses the program.
TEST_F(ProgramTableTest, TablesPointingPastTheirDataRefuseTheProgram)
{
	using Damage = std::function<void(ProgramResourceDx9&)>;
	struct Case
	{
		const char* what;
		// Chooses the undamaged resource: the sampler and texture map rows need a program that has
		// a texture.
		bool texture;
		Damage damage;
	};
	// Offsets, lengths and the data size count floats, four to a register, which is why a length
	// of 5 does not fit in one register.
	const Case cases[] = {
		{ "uniform past the data", false, [](ProgramResourceDx9& r) { r.pixelScalars[0].offset = 4; } },
		{ "uniform registers past the data", false, [](ProgramResourceDx9& r) { r.pixelScalars[0].registerCount = 2; } },
		{ "uniform of no registers", false, [](ProgramResourceDx9& r) { r.pixelScalars[0].registerCount = 0; } },
		{ "uniform past the pixel registers", false,
			[](ProgramResourceDx9& r) {
				// Pixel shader 3.0 has constants c0 to c223, so two registers from 223 would need
				// c224. The data size grows to 2 × 4 = 8 so that the data check passes and the
				// register limit alone is broken.
				r.pixelScalars[0].registerIndex = 223;
				r.pixelScalars[0].registerCount = 2;
				r.scalarParameterDataSize = 8;
			} },
		{ "vertex uniform past the vertex registers", false, [](ProgramResourceDx9& r) { r.vertexScalars.push_back({ 256, 1, 0, 4 }); } },
		{ "length beyond the registers", false, [](ProgramResourceDx9& r) { r.pixelScalars[0].length = 5; } },
		{ "scalar map past the data", false, [](ProgramResourceDx9& r) { r.scalarParameterMap[L"Color"] = 4; } },
		{ "scalar data beyond every register", false, [](ProgramResourceDx9& r) { r.scalarParameterDataSize = 0x7FFFFFFF; } },
		{ "sampler past the texture table", true, [](ProgramResourceDx9& r) { r.pixelSamplers[0].texture = 1; } },
		{ "sampler past the stages", true, [](ProgramResourceDx9& r) { r.pixelSamplers[0].stage = 8; } },
		{ "vertex sampler past the table", true, [](ProgramResourceDx9& r) { r.vertexSamplers.push_back({ 0, 3 }); } },
		{ "texture map past the table", true, [](ProgramResourceDx9& r) { r.textureParameterMap[L"Texture"] = 1; } },
		{ "texture table beyond every stage", true, [](ProgramResourceDx9& r) { r.textureParameterDataSize = 100000; } },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		Ref<ProgramResourceDx9> resource = makeProgramResource(c.texture ? TexturePixelShader : ColorPixelShader, 40);
		{
			// The untouched resource must be accepted without a log line first; the later refusal
			// can then only come from the damage.
			LogCapture log;
			EXPECT_TRUE(m_renderSystem->createProgram(resource));
			EXPECT_TRUE(log.lines().empty());
		}
		c.damage(*resource);
		LogCapture log;
		EXPECT_FALSE(m_renderSystem->createProgram(resource));
		ASSERT_EQ(log.lines().size(), 1u);
		// Searching backwards from position 0 can only match at the start, so this tests the
		// prefix and leaves the reason after it open.
		EXPECT_EQ(log.lines()[0].rfind(L"Unable to create program; ", 0), 0u) << std::string(log.lines()[0].begin(), log.lines()[0].end());
	}
}

// A float array keeps one element a register, as the shader reads it and as activation uploads it.
TEST_F(ProgramTableTest, FloatArrayElementsLandOneARegister)
{
	Ref<ProgramResourceDx9> resource = resourceWith(FloatArrayPixelShader, 41);
	// Register c1, three registers, data offset 0, three floats. The data still takes 3 × 4 = 12
	// floats, because each element fills a register of its own.
	resource->pixelScalars.push_back({ 1, 3, 0, 3 });
	resource->scalarParameterMap[L"Values"] = 0;
	resource->scalarParameterDataSize = 12;
	Ref<IProgram> program = m_renderSystem->createProgram(resource);
	ASSERT_TRUE(program);

	const float values[3] = { 0.2f, 0.4f, 0.6f };
	program->setFloatArrayParameter(getParameterHandle(L"Values"), values, 3);
	std::vector<uint8_t> pixels = drawOnce(program);
	ASSERT_FALSE(pixels.empty());
	// 0.2 × 255 = 51, 0.4 × 255 = 102, 0.6 × 255 = 153; bytes are B, G, R, A.
	expectEveryPixel(pixels, 153, 102, 51, 255);
}

// Writes longer than a parameter stop at its end, leaving its neighbour as it was.
TEST_F(ProgramTableTest, WritesStayInsideTheirParameter)
{
	Ref<ProgramResourceDx9> resource = resourceWith(TwoVectorPixelShader, 42);
	resource->pixelScalars.push_back({ 1, 1, 0, 4 });
	// Second occupies floats 4 to 7, directly behind First's 0 to 3, so an overrun of First would
	// land in the value the shader returns.
	resource->pixelScalars.push_back({ 2, 1, 4, 4 });
	resource->scalarParameterMap[L"First"] = 0;
	resource->scalarParameterMap[L"Second"] = 4;
	resource->scalarParameterDataSize = 8;
	Ref<IProgram> program = m_renderSystem->createProgram(resource);
	ASSERT_TRUE(program);

	const int32_t first = getParameterHandle(L"First");
	// Second is set before the long writes; setting it afterwards would cover up any spill.
	program->setVectorParameter(getParameterHandle(L"Second"), Vector4(0.0f, 1.0f, 0.0f, 1.0f));
	// Six vectors are 24 floats, against 4 in First and 8 in the whole block. Every write below
	// repeats red, so whichever part spilled over would turn Second red.
	std::vector<Vector4> red(6, Vector4(1.0f, 0.0f, 0.0f, 1.0f));
	program->setVectorArrayParameter(first, red.data(), int32_t(red.size()));
	const Matrix44 matrix(Vector4(1.0f, 0.0f, 0.0f, 1.0f), Vector4(1.0f, 0.0f, 0.0f, 1.0f), Vector4(1.0f, 0.0f, 0.0f, 1.0f),
		Vector4(1.0f, 0.0f, 0.0f, 1.0f));
	program->setMatrixParameter(first, matrix);
	program->setMatrixArrayParameter(first, &matrix, 1);
	const float floats[12] = { 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1 };
	program->setFloatArrayParameter(first, floats, 12);

	std::vector<uint8_t> pixels = drawOnce(program);
	ASSERT_FALSE(pixels.empty());
	expectEveryPixel(pixels, 0, 255, 0, 255);
}

}

}
