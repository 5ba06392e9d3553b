#include <gtest/gtest.h>
#include "World/Entity/DirectionalLightEntity.h"
#include "World/Entity/GroupEntity.h"
#include "World/Entity/GroupEntityRenderer.h"
#include "World/Entity/LightEntityRenderer.h"
#include "World/Entity/NullEntity.h"
#include "World/Entity/PointLightEntity.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderView.h"
#include "World/WorldTestSupport.h"

namespace korvane::world
{
namespace
{

using test::expectNear;
using test::translation;

// The first three outputs of MT19937 seeded with 5489, as published with the generator.
constexpr double Mt1 = 3499211612.0;
constexpr double Mt2 = 581869302.0;

Ref<DirectionalLightEntity> sun(float red, const Transform& transform = Transform())
{
	return new DirectionalLightEntity(transform, Vector4(red, 0, 0, 0), Vector4(0, red, 0, 0), Vector4(0, 0, red, 0));
}

Ref<PointLightEntity> lamp(const Vector4& position, float range, float randomFlicker = 0.0f)
{
	return new PointLightEntity(translation(position.x, position.y, position.z), Vector4(0.8f, 0.6f, 0.4f, 1.0f),
		Vector4(0.2f, 0.3f, 0.4f, 0.5f), Vector4(1, 1, 1, 1), range, randomFlicker);
}

// An orthographic cull frustum, 10 × 10 around the z axis from 0 to 100.
Frustum box10()
{
	Frustum frustum;
	frustum.buildOrtho(10.0f, 10.0f, 0.0f, 100.0f);
	return frustum;
}

class LightEntityRendererTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_lights = new LightEntityRenderer();
		Ref<WorldEntityRenderers> renderers = new WorldEntityRenderers();
		renderers->add(new GroupEntityRenderer());
		renderers->add(m_lights);
		m_context = new WorldContext(nullptr, renderers);
		m_view = new WorldRenderView();
		m_view->setCullFrustum(box10());
	}

	Ref<LightEntityRenderer> m_lights;
	Ref<WorldContext> m_context;
	Ref<WorldRenderView> m_view;
};

// Of five suns the first four are kept in the order rendered; lights after them are dropped.
TEST_F(LightEntityRendererTest, FourOfFiveLightsInOrder)
{
	Ref<GroupEntity> root = new GroupEntity();
	for (int32_t i = 1; i <= 5; ++i)
		root->addEntity(sun(float(i)));
	root->addEntity(lamp(Vector4(0, 0, 50, 1), 1.0f));
	m_context->render(m_view, root);

	ASSERT_EQ(4, m_view->getLightCount());
	for (int32_t i = 0; i < 4; ++i)
	{
		const Light& light = m_view->getLight(i);
		EXPECT_EQ(LtDirectional, light.type);
		expectNear(Vector4(float(i + 1), 0, 0, 0), light.sunColor);
		expectNear(Vector4(0, float(i + 1), 0, 0), light.baseColor);
		expectNear(Vector4(0, 0, float(i + 1), 0), light.shadowColor);
		expectNear(Vector4(0, 0, 0, 0), light.range);
	}
	root->destroy();
}

// Turned 90° about x, the local y axis points along z; the position is the translation.
TEST_F(LightEntityRendererTest, DirectionalLightFromItsRotation)
{
	const Transform turned(Vector4(1, 2, 3, 0), Quaternion::fromAxisAngle(Vector4(1, 0, 0, 0), 3.14159265f / 2.0f));
	m_context->render(m_view, sun(1.0f, turned));
	m_context->render(m_view, sun(2.0f));
	ASSERT_EQ(2, m_view->getLightCount());
	expectNear(Vector4(0, 0, 1, 0), m_view->getLight(0).direction);
	expectNear(Vector4(1, 2, 3, 1), m_view->getLight(0).position);
	expectNear(Vector4(0, 1, 0, 0), m_view->getLight(1).direction);
}

// The sphere is tested in view space against the cull frustum: touching counts as inside.
TEST_F(LightEntityRendererTest, PointLightCulling)
{
	struct Case
	{
		Vector4 position;
		float range;
		bool recorded;
	};
	// The view moves the world by −10 on x, so x = 18 lies 3 beyond the right plane at view x = 5.
	const Case cases[] = {
		{ Vector4(18, 0, 50, 1), 3.0f, true },
		{ Vector4(18, 0, 50, 1), 2.9f, false },
		{ Vector4(10, 0, 50, 1), 0.0f, true },
		{ Vector4(10, 0, -2, 1), 1.0f, false },
		{ Vector4(10, 0, -2, 1), 2.0f, true },
	};
	m_view->setView(translation(-10, 0, 0).toMatrix44());
	for (const Case& c : cases)
	{
		m_view->resetLights();
		m_context->render(m_view, lamp(c.position, c.range));
		ASSERT_EQ(c.recorded ? 1 : 0, m_view->getLightCount()) << c.position.x << " " << c.position.z << " range " << c.range;
		if (c.recorded)
		{
			const Light& light = m_view->getLight(0);
			EXPECT_EQ(LtPoint, light.type);
			expectNear(c.position, light.position);
			expectNear(Vector4(0, 0, 0, 0), light.direction);
			expectNear(Vector4(c.range, c.range, c.range, c.range), light.range);
		}
	}

	// A frustum without planes takes every light.
	Frustum none;
	none.planeCount = 0;
	m_view->setCullFrustum(none);
	m_view->resetLights();
	m_context->render(m_view, lamp(Vector4(1000, 0, -1000, 1), 1.0f));
	EXPECT_EQ(1, m_view->getLightCount());
}

// The flicker value advances once per flush: (flicker + r / (2^32 − 1)) / 2.
TEST_F(LightEntityRendererTest, FlickerDimsFlickeringLights)
{
	EXPECT_EQ(0.0f, m_lights->getFlicker());
	m_context->flush(m_view);
	const double flicker1 = (0.0 + Mt1 / 4294967295.0) * 0.5;
	EXPECT_FLOAT_EQ(float(flicker1), m_lights->getFlicker());
	m_context->flush(m_view);
	const float flicker2 = float((double(float(flicker1)) + Mt2 / 4294967295.0) * 0.5);
	EXPECT_FLOAT_EQ(flicker2, m_lights->getFlicker());

	m_context->render(m_view, lamp(Vector4(0, 0, 50, 1), 1.0f, 0.0f));
	m_context->render(m_view, lamp(Vector4(0, 0, 50, 1), 1.0f, 1.0f));
	m_context->render(m_view, lamp(Vector4(0, 0, 50, 1), 1.0f, 0.5f));
	ASSERT_EQ(3, m_view->getLightCount());

	// Without flicker the colours stay exactly as stored.
	EXPECT_EQ(Vector4(0.8f, 0.6f, 0.4f, 1.0f), m_view->getLight(0).sunColor);
	EXPECT_EQ(Vector4(0.2f, 0.3f, 0.4f, 0.5f), m_view->getLight(0).baseColor);

	for (int32_t i = 1; i < 3; ++i)
	{
		const float scale = 1.0f - flicker2 * (i == 1 ? 1.0f : 0.5f);
		expectNear(Vector4(0.8f * scale, 0.6f * scale, 0.4f * scale, scale), m_view->getLight(i).sunColor);
		expectNear(Vector4(0.2f * scale, 0.3f * scale, 0.4f * scale, 0.5f * scale), m_view->getLight(i).baseColor);
		expectNear(Vector4(scale, scale, scale, scale), m_view->getLight(i).shadowColor);
	}
}

TEST_F(LightEntityRendererTest, OtherEntitiesAreIgnored)
{
	m_lights->render(m_context, m_view, Ref<NullEntity>(new NullEntity(Transform())));
	m_lights->render(m_context, m_view, nullptr);
	EXPECT_EQ(0, m_view->getLightCount());
	const IEntityRenderer::TypeSet types = m_lights->getEntityTypes();
	EXPECT_EQ((IEntityRenderer::TypeSet{ &DirectionalLightEntity::getClassTypeInfo(), &PointLightEntity::getClassTypeInfo() }), types);
}

}
}
