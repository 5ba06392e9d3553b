/*
 * Takes an effect entity from a stored description to pixels: the fixture stores an effect and a
 * description, lets the entity builder make the entity, steps it with chosen time steps and
 * renders it pass by pass. The effect instance appears only with the first update, so the tests
 * step before they look at layers, particles or draws. Rendering fills the queues of the world
 * context, which are then counted, replayed into a recording view or drawn headless.
 */
#include <cmath>
#include <gtest/gtest.h>
#include "Spray/EffectEntity.h"
#include "Spray/EffectEntityData.h"
#include "Spray/EffectInstance.h"
#include "Spray/EffectLayerInstance.h"
#include "Spray/PointRenderer.h"
#include "Spray/PointSet.h"
#include "Spray/Sources/PointSetSource.h"
#include "World/Entity/EntityUpdate.h"
#include "SprayRenderFixture.h"
#include "SprayTestSupport.h"

namespace korvane::spray::test
{
namespace
{

class EffectEntityTest : public SprayRenderFixture
{
protected:
	//! The entity a description of the effect, stored in the database and read back, builds.
	Ref<EffectEntity> buildEntity(const Guid& effect)
	{
		Ref<EffectEntityData> data = new EffectEntityData();
		data->setName(L"Sparks");
		data->setEffect(effect);
		const Guid stored = m_assets.store(L"Entities/Sparks" + std::to_wstring(++m_count), data);
		Ref<EffectEntityData> read = m_assets.database->getObjectReadOnly<EffectEntityData>(stored);
		EXPECT_TRUE(read);
		// A fatal assertion needs a function returning void, so the failed read is reported above
		// and the helper leaves with null.
		if (!read)
			return nullptr;
		m_builder->begin(nullptr);
		Ref<world::Entity> entity = m_builder->create(read);
		m_builder->end();
		return checkedCast<EffectEntity>(entity);
	}

	//! Two bursts of one white particle each, 2 apart at depth 5, of size 1.5 and a life of 1 s.
	Guid storeTwinEffect(const Guid& shader)
	{
		Ref<Effect> effect = new Effect();
		for (float x : { -1.0f, 1.0f })
		{
			// With a start and duration of 0 the layers are bursts, so the rate of 1 is a count:
			// one particle, not one per second.
			Ref<PointSource> source = pointSource(1.0f);
			source->setPosition(Vector4(x, 0, 5, 1));
			source->ranges().size = Range(1.5f, 1.5f);
			Ref<Emitter> emitter = emitterWith(source);
			emitter->setShader(shader);
			effect->addLayer(new EffectLayer(0.0f, 0.0f, emitter));
		}
		return m_assets.store(L"Effects/Twin", effect);
	}

	// The default is the longest step the entity takes per update, so n updates advance the effect
	// by n / 30 s; a longer step would be cut.
	static void step(world::Entity* entity, int updates, float deltaTime = 1.0f / 30.0f)
	{
		const world::EntityUpdate update(deltaTime);
		for (int i = 0; i < updates; ++i)
			entity->update(&update);
	}

	// The technique has to be set before render(), since it decides whether the entity queues
	// anything.
	void renderPass(world::Entity* entity, const wchar_t* technique)
	{
		m_worldRenderView->setTechnique(render::getParameterHandle(technique));
		m_worldContext->render(m_worldRenderView, entity);
		m_worldContext->flush(m_worldRenderView);
	}

	// Gives each stored description its own path, so a second buildEntity() in one test does not
	// store over the first.
	int m_count = 0;
};

TEST_F(EffectEntityTest, DescriptionFromTheDatabaseBuildsAnEntityThatStepsAtMostAThirtiethPerUpdate)
{
	Ref<EffectEntity> entity = buildEntity(storeTwinEffect(storeParticleShader()));
	ASSERT_TRUE(entity);
	EXPECT_TRUE(entity->isEnable());
	EXPECT_FALSE(entity->getEffectInstance());
	EXPECT_TRUE(entity->getWorldBoundingBox().empty());

	// The step of 0.1 s is cut to 1 / 30 s, while the 0.01 s after it counts in full: 0.0333 +
	// 0.01 = 0.0433 s.
	step(entity, 1, 0.1f);
	ASSERT_TRUE(entity->getEffectInstance());
	EXPECT_FLOAT_EQ(1.0f / 30.0f, entity->getEffectInstance()->getTime());
	step(entity, 1, 0.01f);
	EXPECT_FLOAT_EQ(1.0f / 30.0f + 0.01f, entity->getEffectInstance()->getTime());

	// A description whose effect cannot be bound builds nothing.
	Guid missing;
	missing.create();
	EXPECT_FALSE(buildEntity(missing));
}

TEST_F(EffectEntityTest, EntityWithoutItsEffectStaysEmptyAndDrawsNothing)
{
	Guid missing;
	missing.create();
	// Constructed directly, because the builder makes no entity from a description whose effect
	// cannot be bound.
	Ref<EffectEntity> entity = new EffectEntity(Transform::identity(), m_assets.resourceManager, resource::ResourceRef<Effect>(missing));
	step(entity, 3);
	EXPECT_FALSE(entity->getEffectInstance());
	EXPECT_TRUE(entity->getWorldBoundingBox().empty());
	EXPECT_TRUE(entity->getBoundingBox().empty());
	renderPass(entity, L"Default");
	EXPECT_EQ(0u, m_worldContext->getRenderContext()->getQueuedCount(render::RqAlphaBlend));
}

TEST_F(EffectEntityTest, ReloadedEffectRestartsTheInstance)
{
	const Guid effect = storeTwinEffect(storeParticleShader());
	Ref<EffectEntity> entity = buildEntity(effect);
	ASSERT_TRUE(entity);
	step(entity, 5);
	// After the reload this pointer serves only to compare addresses: the entity has replaced the
	// instance by then, so it must not be dereferenced.
	EffectInstance* before = entity->getEffectInstance();
	ASSERT_TRUE(before);
	EXPECT_EQ(2u, before->getLayers()[0]->getEmitterInstance()->getEmitted() + before->getLayers()[1]->getEmitterInstance()->getEmitted());

	m_assets.resourceManager->reload(effect, true);
	step(entity, 1);
	ASSERT_NE(before, entity->getEffectInstance());
	// An instance that ran on would stand at 6 / 30 s; the new one has seen a single update.
	EXPECT_FLOAT_EQ(1.0f / 30.0f, entity->getEffectInstance()->getTime());
}

TEST_F(EffectEntityTest, DisabledFromTheStartTheBurstsFireEmptyAndNeverAgain)
{
	Ref<EffectEntity> entity = buildEntity(storeTwinEffect(storeParticleShader()));
	ASSERT_TRUE(entity);
	entity->setEnable(false);
	step(entity, 3);
	entity->setEnable(true);
	step(entity, 3);
	for (EffectLayerInstance* layer : entity->getEffectInstance()->getLayers())
		EXPECT_EQ(0u, layer->getEmitterInstance()->getPoints().size());
}

TEST_F(EffectEntityTest, DrawsOnlyInTheDefaultPassAndEachBlockWithinTheBudget)
{
	// A burst of a point set of 5,000 particles in front of the camera.
	Ref<PointSet> pointSet = new PointSet();
	// A grid of 100 columns and 50 rows: point 250 is column 50, row 2, at x = 50 * 0.02 - 1 = 0
	// and y = 2 * 0.02 - 0.5 = -0.46.
	for (int i = 0; i < 5000; ++i)
		pointSet->addPoint({ Vector4(float(i % 100) * 0.02f - 1.0f, float(i / 100) * 0.02f - 0.5f, 5.0f, 1.0f), Vector4(0, 0, 0, 0), Vector4(1, 1, 1, 1) });
	Ref<PointSetSource> source = new PointSetSource();
	source->setPointSet(m_assets.store(L"Sets/Grid", pointSet));
	// The 20 updates below take 0.67 s, so a life of 2 s keeps the whole set alive until it is
	// drawn.
	source->ranges().age = Range(2.0f, 2.0f);
	Ref<Emitter> emitter = emitterWith(source);
	emitter->setShader(storeParticleShader());
	Ref<Effect> effect = new Effect();
	effect->addLayer(new EffectLayer(0.0f, 0.0f, emitter));

	Ref<EffectEntity> entity = buildEntity(m_assets.store(L"Effects/Grid", effect));
	ASSERT_TRUE(entity);
	// Sixteen updates after the burst, whatever the phase, the box was refreshed with the particles.
	step(entity, 20);
	ASSERT_EQ(5000u, entity->getEffectInstance()->getLayers()[0]->getEmitterInstance()->getPoints().size());
	ASSERT_FALSE(entity->getWorldBoundingBox().empty());

	render::RenderContext* renderContext = m_worldContext->getRenderContext();
	// These passes run before the default one, after which getCurrent() stands at 1 and the checks
	// for zero would fail.
	for (const wchar_t* technique : { L"Depth", L"Shadow", L"Velocity" })
	{
		renderPass(entity, technique);
		EXPECT_EQ(0u, renderContext->getQueuedCount(render::RqAlphaBlend)) << technique;
		EXPECT_EQ(0u, renderContext->getQueuedCount(render::RqOpaque)) << technique;
		EXPECT_EQ(0, m_effectRenderer->getPointRenderer()->getVertexCount()) << technique;
		EXPECT_EQ(0, m_effectRenderer->getPointRenderer()->getCurrent()) << technique;
	}

	renderPass(entity, L"Default");
	// The upload and one block of 3,960 particles (4,000 less the head room of a large emitter).
	ASSERT_EQ(2u, renderContext->getQueuedCount(render::RqAlphaBlend));
	EXPECT_EQ(1, m_effectRenderer->getPointRenderer()->getCurrent());

	Ref<RecordingView> view = new RecordingView();
	renderContext->render(view, render::RqAlphaBlend);
	ASSERT_EQ(1u, view->draws.size());
	// A particle is a quad of two triangles and four vertices, so the block has 7,920 triangles
	// over 15,840 vertices. The upload records no draw.
	EXPECT_EQ(3960 * 2, view->draws[0].count);
	EXPECT_EQ(3960 * 4, view->draws[0].maxIndex);
	renderContext->flush();
}

// Two white particles, each at an eighth of its full opacity, added over a dark grey: where they
// overlap the target gets both.
TEST_F(EffectEntityTest, HeadlessPixelsShowAdditiveParticlesOverADarkBackground)
{
	Ref<EffectEntity> entity = buildEntity(storeTwinEffect(storeParticleShader()));
	ASSERT_TRUE(entity);
	// Born in the first update, aged 27 / 30 = 0.9 of their life after 28: opacity 1 - 0.7 / 0.8.
	step(entity, 28);
	renderPass(entity, L"Default");
	// One upload and a draw for each of the two layers, although they share a shader.
	ASSERT_EQ(3u, m_worldContext->getRenderContext()->getQueuedCount(render::RqAlphaBlend));

	const render::Color4f background{ 0.1f, 0.1f, 0.1f, 1.0f };
	const std::vector<uint8_t> pixels = drawContext(m_worldContext->getRenderContext(), background);
	m_worldContext->getRenderContext()->flush();
	ASSERT_EQ(64u * 64u * 4u, pixels.size());

	// Quads from x -2.5 to 0.5 and -0.5 to 2.5 at depth 5: columns 16 to 35 and 29 to 48, rows 22 to 41.
	const int dark = 26;
	// The background is 0.1 * 255 = 25.5, rounded to 26; a white particle at opacity 0.125 adds
	// 0.125 * 255 = 31.9, so about 32.
	const int one = dark + 32;
	const int both = dark + 64;
	// Columns follow from 32 + 32 * x / depth, so x = -2.5 at depth 5 falls on 16. Columns 5 and
	// 58 and row 5 lie outside both quads, column 21 only in the left one, 43 only in the right
	// one and 32 in both.
	EXPECT_NEAR(dark, red(pixels, 5, 32), 2);
	EXPECT_NEAR(dark, red(pixels, 58, 32), 2);
	EXPECT_NEAR(dark, red(pixels, 32, 5), 2);
	EXPECT_NEAR(one, red(pixels, 21, 32), 3);
	EXPECT_NEAR(one, red(pixels, 43, 32), 3);
	EXPECT_NEAR(both, red(pixels, 32, 32), 3);
	EXPECT_NEAR(both, red(pixels, 32, 25), 3);
	// White particles: green and blue alike.
	EXPECT_EQ(pixels[size_t(32 * 64 + 32) * 4 + 0], pixels[size_t(32 * 64 + 32) * 4 + 2]);
	EXPECT_EQ(pixels[size_t(32 * 64 + 32) * 4 + 1], pixels[size_t(32 * 64 + 32) * 4 + 2]);
}

}

}
