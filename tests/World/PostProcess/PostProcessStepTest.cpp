/*
 * Runs single post-process steps for blur, luminance, shadow masks and ambient occlusion over fake
 * render objects and checks what they hand to their shader. A test binds a step to the fixture's
 * shader with step(), wraps it with create() and passes inputs to render(), where the first input
 * answers to id −1 and the second to −2. Results are read back from the shared m_program, and
 * m_journal gives the order of clears and draws. Both outlive a single render, so a test that
 * compares runs clears the journal or copies values out in between.
 */
#include <cmath>
#include <random>
#include <gtest/gtest.h>
#include "Core/Io/DynamicMemoryStream.h"
#include "Render/ScreenRenderer.h"
#include "Resource/ResourceManager.h"
#include "World/PostProcess/PostProcess.h"
#include "World/PostProcess/PostProcessParams.h"
#include "World/PostProcess/PostProcessSettings.h"
#include "World/PostProcess/PostProcessStepBlur.h"
#include "World/PostProcess/PostProcessStepLuminance.h"
#include "World/PostProcess/PostProcessStepSmProj.h"
#include "World/PostProcess/PostProcessStepSsao.h"
#include "World/PostProcess/PostProcessFakes.h"
#include "World/Shadow/ShadowProjection.h"
#include "World/WorldTestSupport.h"

namespace korvane::world::test
{
namespace
{

// Steps of one kind run through a post-process over fake render objects.
class PostProcessStepTest : public FakeChainTest
{
protected:
	void SetUp() override
	{
		FakeChainTest::SetUp();
		// The blur and shadow mask tests expect numbers that follow from these planes, so changing
		// them here changes those expectations.
		m_params.viewFrustum.buildPerspective(1.0f, 1.5f, 1.0f, 101.0f);
	}

	// Only the shader is bound here; a test sets the other fields before create(), and anything it
	// leaves alone keeps the step's default.
	template <typename Step>
	Ref<Step> step()
	{
		Ref<Step> step = new Step();
		step->m_shader = resource::ResourceRef<render::Shader>(m_shaderGuid);
		return step;
	}

	// There are no target definitions, so the step can only read the inputs given to render().
	// This name hides the base class's create, hence the qualified call.
	Ref<PostProcess> create(PostProcessStep* step) { return FakeChainTest::create({}, { step }); }

	// Searching backwards from position 0 can only match at the very start, so "draw into nothing"
	// counts and a line with "draw" further in does not.
	int draws() const
	{
		int count = 0;
		for (const std::string& line : m_journal)
			count += line.rfind("draw", 0) == 0 ? 1 : 0;
		return count;
	}

	PostProcessParams m_params;
};

TEST(PostProcessBlurTest, WeightsFollowTheCutSineWave)
{
	// The 15-tap table, rounded to five places.
	const float weights[15] = { 0.01164f, 0.03277f, 0.05248f, 0.06992f, 0.08433f, 0.09510f, 0.10175f, 0.10400f, 0.10175f, 0.09510f, 0.08433f, 0.06992f, 0.05248f, 0.03277f, 0.01164f };
	// The expected weights mirror around index 7 and add up to 0.99998, one but for the rounding,
	// so blurring keeps the overall brightness.
	std::vector<Vector4> table;
	ASSERT_TRUE(PostProcessStepBlur::buildOffsetWeights(15, table));
	ASSERT_EQ(15u, table.size());
	for (int i = 0; i < 15; ++i)
	{
		SCOPED_TRACE(i);
		// Offsets start at minus half the tap count and grow by one: 15 taps run from −7.5 to 6.5,
		// which puts the heaviest tap at −0.5.
		EXPECT_FLOAT_EQ(-7.5f + float(i), table[i].x);
		// Half a unit of the fifth decimal place is the most that rounding can have moved an
		// expected weight.
		EXPECT_NEAR(weights[i], table[i].y, 0.5e-5f);
	}

	// Two taps: the ends cut by a quarter wave leave sin(π/4) twice, so each weighs one half.
	ASSERT_TRUE(PostProcessStepBlur::buildOffsetWeights(2, table));
	ASSERT_EQ(2u, table.size());
	korvane::test::expectNear(Vector4(-1.0f, 0.5f, 0.0f, 0.0f), table[0]);
	korvane::test::expectNear(Vector4(0.0f, 0.5f, 0.0f, 0.0f), table[1]);

	for (int32_t taps : { 1, 0, -3 })
		EXPECT_FALSE(PostProcessStepBlur::buildOffsetWeights(taps, table)) << taps;
}

TEST_F(PostProcessStepTest, BlurWithFewerThanTwoTapsIsNotCreated)
{
	for (int32_t taps : { 1, 0, -1 })
	{
		// The shader is valid, so the tap count is the only reason left for create to return null.
		Ref<PostProcessStepBlur> blur = step<PostProcessStepBlur>();
		blur->m_taps = taps;
		EXPECT_FALSE(blur->create(m_resourceManager, m_system)) << taps;
	}
}

TEST_F(PostProcessStepTest, BlurHandsItsTableDirectionAndFarDistance)
{
	Ref<PostProcessStepBlur> blur = step<PostProcessStepBlur>();
	blur->m_taps = 5;
	blur->m_direction = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
	// The name serves twice: as the texture parameter and, with "_Size" appended, as a vector
	// holding the set's width and height.
	blur->m_sources = { { L"Source", -1, 0 } };
	Ref<FakeTargetSet> input = new FakeTargetSet("input", 16, 8);
	Ref<PostProcess> postProcess = create(blur);
	postProcess->render(m_view, input, nullptr, nullptr, nullptr, m_params);

	// The table is built again with the same tap count, so this test covers the hand-over only;
	// the numbers themselves are checked above.
	std::vector<Vector4> table;
	ASSERT_TRUE(PostProcessStepBlur::buildOffsetWeights(5, table));
	EXPECT_EQ(table, m_program->getVectors(L"GaussianOffsetWeights"));
	EXPECT_EQ(Vector4(0.0f, 1.0f, 0.0f, 0.0f), m_program->getVector(L"Direction"));
	EXPECT_FLOAT_EQ(101.0f, m_program->getFloat(L"ViewFar"));
	EXPECT_EQ(input->texture(), m_program->getTexture(L"Source"));
	EXPECT_EQ(Vector4(16, 8, 0, 0), m_program->getVector(L"Source_Size"));
	EXPECT_EQ(1, draws());
	postProcess->destroy();
}

TEST(PostProcessBlurTest, VersionZeroHasFifteenTaps)
{
	Ref<PostProcessStepBlur> blur = new PostProcessStepBlur();
	blur->m_direction = Vector4(1, 0, 0, 0);
	blur->m_taps = 7;
	// Seven differs from the 15 that version 0 falls back to, so a count lost on the way would
	// show.
	Ref<PostProcessStepBlur> again = korvane::test::roundTrip<PostProcessStepBlur>(blur, false);
	ASSERT_TRUE(again);
	EXPECT_EQ(7, again->m_taps);

	// The same text as stored before "taps" existed: version 0 and no such element.
	std::vector<uint8_t> buffer;
	{
		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, false, true);
		ASSERT_TRUE(xml::XmlSerializer(stream).writeObject(blur));
	}
	std::string text(buffer.begin(), buffer.end());
	// Starting at the class name skips a version attribute written earlier in the text. If the
	// name is missing, the outer search starts at npos and finds nothing, which the asserts below
	// catch.
	const size_t version = text.find("version=\"1\"", text.find("PostProcessStepBlur"));
	const size_t tapsBegin = text.find("<taps>");
	const size_t tapsEnd = text.find("</taps>");
	ASSERT_NE(std::string::npos, version);
	ASSERT_NE(std::string::npos, tapsBegin);
	ASSERT_NE(std::string::npos, tapsEnd);
	// The new attribute is as long as the old one, 11 characters, so neither edit shifts the
	// position used by the other; 7 is the length of the closing tag.
	text.erase(tapsBegin, tapsEnd + 7 - tapsBegin);
	text.replace(version, 11, "version=\"0\"");

	Ref<PostProcessStepBlur> old = korvane::test::readXml<PostProcessStepBlur>(text);
	ASSERT_TRUE(old);
	EXPECT_EQ(15, old->m_taps);
	EXPECT_EQ(Vector4(1, 0, 0, 0), old->m_direction);
}

TEST_F(PostProcessStepTest, LuminanceSamplesAFourByFourGridOfItsSource)
{
	Ref<PostProcessStepLuminance> luminance = step<PostProcessStepLuminance>();
	luminance->m_source = -2;
	// Unequal sides give the two axes different texel sizes, so swapped axes would fail.
	Ref<FakeTargetSet> source = new FakeTargetSet("source", 256, 128);
	Ref<PostProcess> postProcess = create(luminance);

	// Without its source nothing is drawn.
	postProcess->render(m_view, source, nullptr, nullptr, nullptr, m_params);
	EXPECT_EQ(0, draws());

	postProcess->render(m_view, nullptr, source, nullptr, nullptr, m_params);
	EXPECT_EQ(1, draws());
	EXPECT_EQ(source->texture(), m_program->getTexture(L"SourceTexture"));
	// The first pair is one texel of the source, 1/256 by 1/128, and the second pair is half a
	// texel.
	korvane::test::expectNear(Vector4(1.0f / 256, 1.0f / 128, 1.0f / 512, 1.0f / 256), m_program->getVector(L"SampleOffsetScale"), 1e-9f);
	// Offsets run from −1 to 2 with x changing fastest, so (x, y) sits at 4 · (y + 1) + (x + 1):
	// (1, 2) lands at 12 + 2 = 14.
	const std::vector<Vector4>& offsets = m_program->getVectors(L"SampleOffsets");
	ASSERT_EQ(16u, offsets.size());
	EXPECT_EQ(Vector4(-1, -1, 0, 0), offsets[0]);
	EXPECT_EQ(Vector4(2, -1, 0, 0), offsets[3]);
	EXPECT_EQ(Vector4(-1, 0, 0, 0), offsets[4]);
	EXPECT_EQ(Vector4(1, 2, 0, 0), offsets[14]);
	EXPECT_EQ(Vector4(2, 2, 0, 0), offsets[15]);
	postProcess->destroy();
}

TEST_F(PostProcessStepTest, ShadowMaskProjectionFeedsItsShaderAndClearsToWhite)
{
	Ref<PostProcess> postProcess = create(step<PostProcessStepSmProj>());
	ASSERT_EQ(2u, m_system->textures.size());
	Ref<FakeTargetSet> shadowMap = new FakeTargetSet("shadow map", 512, 512);
	Ref<FakeTargetSet> depth = new FakeTargetSet("depth", 320, 200);
	m_params.shadowMapBias = 0.001f;
	m_params.shadowFarZ = 30.0f;
	// The matrix is not symmetric, so handing it over transposed would fail the comparison at the
	// end.
	m_params.projection = Matrix44(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1);

	// Without the depth input nothing is cleared or drawn.
	postProcess->render(m_view, shadowMap, nullptr, nullptr, nullptr, m_params);
	EXPECT_TRUE(m_journal.empty());

	std::vector<render::ITexture*> rotations;
	// Three runs show the two rotation textures taking turns and wrapping round: 0, 1, 0.
	for (int run = 0; run < 3; ++run)
	{
		m_journal.clear();
		postProcess->render(m_view, shadowMap, depth, nullptr, nullptr, m_params);
		rotations.push_back(m_program->getTexture(L"ShadowMapDiscRotation"));
		Journal drawing;
		for (const std::string& line : m_journal)
		{
			// Float parameters are left out. What remains must be the clear followed by the draw,
			// since clearing afterwards would wipe the mask.
			if (line.rfind("float", 0) != 0)
				drawing.push_back(line);
		}
		EXPECT_EQ((Journal{ "clear 1 1.000000 1.000000 0", "draw into nothing" }), drawing);
	}
	EXPECT_EQ((std::vector<render::ITexture*>{ m_system->textures[0], m_system->textures[1], m_system->textures[0] }), rotations);

	// Near 1 and far 101: the bias is divided by a range of 100.
	const Vector4 sizeAndBias = m_program->getVector(L"ShadowMapSizeAndBias");
	EXPECT_FLOAT_EQ(1.0f / 512.0f, sizeAndBias.x);
	EXPECT_NEAR(0.00001f, sizeAndBias.y, 1e-9f);
	EXPECT_FLOAT_EQ(30.0f, m_program->getFloat(L"ShadowFarZ"));
	EXPECT_EQ(shadowMap->texture(), m_program->getTexture(L"ShadowMap"));
	EXPECT_EQ(depth->texture(), m_program->getTexture(L"Depth"));
	EXPECT_EQ(Vector4(320, 200, 0, 0), m_program->getVector(L"Depth_Size"));
	// Corners 4 to 7 go round the rectangle, so the bottom left parameter takes corner 7 and the
	// bottom right one corner 6.
	EXPECT_EQ(m_params.viewFrustum.corners[4], m_program->getVector(L"ViewEdgeTopLeft"));
	EXPECT_EQ(m_params.viewFrustum.corners[5], m_program->getVector(L"ViewEdgeTopRight"));
	EXPECT_EQ(m_params.viewFrustum.corners[7], m_program->getVector(L"ViewEdgeBottomLeft"));
	EXPECT_EQ(m_params.viewFrustum.corners[6], m_program->getVector(L"ViewEdgeBottomRight"));
	EXPECT_EQ(std::vector<Vector4>(ShadowMapPoissonTaps, ShadowMapPoissonTaps + 6), m_program->getVectors(L"ShadowMapPoissonTaps"));
	EXPECT_EQ(m_params.projection, m_program->matrices.at(render::getParameterHandle(L"ViewToLight")));
	postProcess->destroy();
}

TEST_F(PostProcessStepTest, RotationTexturesHoldCosineAndSineAndDifferBetweenSteps)
{
	Ref<PostProcess> first = create(step<PostProcessStepSmProj>());
	Ref<PostProcess> second = create(step<PostProcessStepSmProj>());
	ASSERT_EQ(4u, m_system->textures.size());

	for (size_t t = 0; t < 4; ++t)
	{
		SCOPED_TRACE(t);
		const render::SimpleTextureCreateDesc& desc = m_system->textureDescs[t];
		EXPECT_EQ(128, desc.width);
		EXPECT_EQ(128, desc.height);
		EXPECT_EQ(1, desc.mipCount);
		EXPECT_EQ(render::TfR8G8B8A8, desc.format);
		EXPECT_TRUE(desc.immutable);
		// One row is 128 texels of 4 bytes.
		EXPECT_EQ(512u, desc.initialData[0].pitch);

		// Each texel is (c, s, c, s) of one angle: c² + s² is 1 after mapping back from bytes.
		const std::vector<uint8_t>& texels = m_system->textures[t]->texels;
		ASSERT_EQ(size_t(128 * 128 * 4), texels.size());
		for (size_t i = 0; i < texels.size(); i += 4)
		{
			ASSERT_EQ(texels[i], texels[i + 2]);
			ASSERT_EQ(texels[i + 1], texels[i + 3]);
			const double c = texels[i] / 127.5 - 1.0;
			const double s = texels[i + 1] / 127.5 - 1.0;
			// Cutting to a byte moves c and s by up to 1/127.5, about 0.0078, which can shift the
			// sum of squares by about 0.022; 0.03 leaves room for that.
			ASSERT_NEAR(1.0, c * c + s * s, 0.03);
		}
	}
	// The six pairs cover both textures of one step as well as textures of different steps, so the
	// random angles must not start over for either.
	for (size_t a = 0; a < 4; ++a)
	{
		for (size_t b = a + 1; b < 4; ++b)
			EXPECT_NE(m_system->textures[a]->texels, m_system->textures[b]->texels) << a << " " << b;
	}

	// A texture that cannot be made fails the step.
	m_system->refuseTextures = true;
	EXPECT_FALSE(step<PostProcessStepSmProj>()->create(m_resourceManager, m_system));
	first->destroy();
	second->destroy();
}

TEST_F(PostProcessStepTest, AmbientOcclusionTablesComeFromTheSeededTwister)
{
	Ref<PostProcess> first = create(step<PostProcessStepSsao>());
	Ref<FakeTargetSet> frame = new FakeTargetSet("frame", 64, 48);
	Ref<FakeTargetSet> depth = new FakeTargetSet("depth", 32, 24);
	first->render(m_view, frame, depth, nullptr, nullptr, m_params);
	// A copy is needed: the second post-process renders through the same program, and its offsets
	// are compared with these.
	const std::vector<Vector4> offsets = m_program->getVectors(L"Offsets");
	ASSERT_EQ(32u, offsets.size());

	// The standard generator with the same seed, and the unit-vector rule, worked in doubles.
	std::mt19937 reference(5489);
	// Dividing by the largest 32-bit value gives numbers from 0 to 1 with both ends included.
	auto draw = [&reference] { return double(reference()) / 4294967295.0; };
	// Takes two draws, height first and angle second, and the order matters for matching the step.
	// Draws of 0.5 and 0.25 give z = 0, r = 1 and a quarter turn, so the vector is (0, 1, 0).
	auto unitVector = [&draw](double v[3]) {
		const double z = 2.0 * draw() - 1.0;
		const double angle = 2.0 * 3.14159265358979 * draw();
		const double r = std::sqrt(1.0 - z * z);
		v[0] = r * std::cos(angle);
		v[1] = r * std::sin(angle);
		v[2] = z;
	};
	for (size_t i = 0; i < 32; ++i)
	{
		SCOPED_TRACE(i);
		// The length is drawn before the direction, so each offset uses three draws and the 32
		// offsets use 96. The texture below carries on with the 97th.
		const double scale = 0.1 + 0.9 * draw();
		double v[3];
		unitVector(v);
		korvane::test::expectNear(Vector4(float(v[0] * scale), float(v[1] * scale), float(v[2] * scale), 0.0f), offsets[i], 1e-4f);
		EXPECT_GE(length3(offsets[i]), 0.1f - 1e-5f);
		EXPECT_LE(length3(offsets[i]), 1.0f + 1e-5f);
	}

	ASSERT_EQ(1u, m_system->textures.size());
	const std::vector<uint8_t>& texels = m_system->textures[0]->texels;
	ASSERT_EQ(size_t(128 * 128 * 4), texels.size());
	for (size_t i = 0; i < texels.size(); i += 4)
	{
		double v[3];
		unitVector(v);
		// The step cuts to whole bytes, so adding 0.5 centres the comparison: a component of 0
		// maps to 127.5, is stored as 127 and compares as 127.5. The extra 0.01 covers float
		// error.
		for (int k = 0; k < 3; ++k)
			ASSERT_NEAR(255.0 * (0.5 * v[k] + 0.5), double(texels[i + k]) + 0.5, 0.51) << i / 4;
		ASSERT_EQ(0, texels[i + 3]);
	}

	// A second post-process gets the same tables.
	Ref<PostProcess> second = create(step<PostProcessStepSsao>());
	second->render(m_view, frame, depth, nullptr, nullptr, m_params);
	// Equal tables mean that each creation starts the generator afresh, unlike the shadow
	// rotations above.
	EXPECT_EQ(offsets, m_program->getVectors(L"Offsets"));
	ASSERT_EQ(2u, m_system->textures.size());
	EXPECT_EQ(m_system->textures[0]->texels, m_system->textures[1]->texels);

	EXPECT_EQ(frame->texture(), m_program->getTexture(L"Frame"));
	EXPECT_EQ(depth->texture(), m_program->getTexture(L"Depth"));
	EXPECT_EQ(Vector4(64, 48, 0, 0), m_program->getVector(L"Frame_Size"));
	EXPECT_EQ(Vector4(32, 24, 0, 0), m_program->getVector(L"Depth_Size"));
	EXPECT_EQ(m_system->textures[1].ptr(), m_program->getTexture(L"RandomNormals"));

	// Without input −2 nothing is drawn; destroy lets go of the random normals.
	m_journal.clear();
	second->render(m_view, frame, nullptr, nullptr, nullptr, m_params);
	EXPECT_EQ(0, draws());
	first->destroy();
	second->destroy();
	EXPECT_EQ(1, m_system->textures[0]->destroyed);
	EXPECT_EQ(1, m_system->textures[1]->destroyed);
}

}

}
