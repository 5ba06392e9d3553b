/*
 * Checks that sky and cloud descriptions become entities through the entity builder, that a shader
 * GUID with no shader behind it yields no entity, and that the weather renderer queues work for
 * those two entity kinds and ignores another. The fixture registers the weather factory with one
 * builder, and its helpers fill descriptions with the null assets. The renderer test passes the
 * built entities through a world context and counts what lands in its queues.
 */
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Weather/CloudEntity.h"
#include "Weather/CloudEntityData.h"
#include "Weather/SkyEntity.h"
#include "Weather/SkyEntityData.h"
#include "Weather/WeatherEntityFactory.h"
#include "Weather/WeatherEntityRenderer.h"
#include "WeatherTestSupport.h"
#include "World/Entity/EntityBuilder.h"
#include "World/Entity/GroupEntity.h"
#include "World/Entity/GroupEntityRenderer.h"
#include "World/Entity/NullEntity.h"
#include "World/Entity/NullEntityData.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"

namespace korvane::weather::test
{
namespace
{

class WeatherEntityFactoryTest : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(m_null.assets.valid());
		m_builder->addFactory(m_factory);
	}

	// Runs one whole build per description, without an entity manager, so the returned reference
	// is what the caller keeps the entity by. Callers pass a temporary description, which lives
	// until the full expression with this call ends.
	Ref<world::Entity> build(const world::EntityData* data)
	{
		m_builder->begin(nullptr);
		Ref<world::Entity> entity = m_builder->create(data);
		m_builder->end();
		return entity;
	}

	Ref<SkyEntityData> skyData(const Guid& shader)
	{
		Ref<SkyEntityData> data = new SkyEntityData();
		data->setName(L"Sky");
		data->setShader(shader);
		return data;
	}

	Ref<CloudEntityData> cloudData(const Guid& shader)
	{
		Ref<CloudEntityData> data = new CloudEntityData();
		data->setName(L"Cloud");
		// Forty units along +z lies between the near and far distances, 1 and 1000, of the view in
		// the renderer test.
		data->setTransform(Transform(Vector4(0, 0, 40, 0), Quaternion::identity()));
		data->m_particleShader = shader;
		data->m_impostorShader = shader;
		data->m_particleTexture = m_null.texture;
		data->m_impostorTargetResolution = 8;
		data->m_particleData.m_count = 20;
		return data;
	}

	NullWeatherAssets m_null;
	// Must stay declared after m_null: members initialise in declaration order, and this one reads
	// the resource manager and the render system from it.
	Ref<WeatherEntityFactory> m_factory = new WeatherEntityFactory(m_null.assets.resourceManager, m_null.renderSystem);
	Ref<world::EntityBuilder> m_builder = new world::EntityBuilder();
};

TEST_F(WeatherEntityFactoryTest, BuildsSkiesAndCloudsAndNothingElse)
{
	EXPECT_EQ((world::IEntityFactory::TypeSet{ &SkyEntityData::getClassTypeInfo(), &CloudEntityData::getClassTypeInfo() }),
		m_factory->getEntityTypes());
	EXPECT_TRUE(checkedCast<SkyEntity>(build(skyData(m_null.defaultShader)).ptr()));
	Ref<CloudEntity> cloud = checkedCast<CloudEntity>(build(cloudData(m_null.defaultShader)).ptr());
	ASSERT_TRUE(cloud);
	Transform transform;
	ASSERT_TRUE(cloud->getTransform(transform));
	EXPECT_EQ(Vector4(0, 0, 40, 0), transform.getTranslation());

	// Another description handed to the factory directly is no error, just nothing.
	Ref<world::NullEntityData> other = new world::NullEntityData();
	EXPECT_FALSE(m_factory->createEntity(m_builder, *other));
}

TEST_F(WeatherEntityFactoryTest, MissingShadersGiveNoEntity)
{
	// A fresh GUID is no key in the shader factory's map, so that factory answers null for both
	// descriptions.
	Guid unknown;
	unknown.create();
	korvane::test::LogCapture errors;
	EXPECT_FALSE(build(skyData(unknown)));
	EXPECT_FALSE(build(cloudData(unknown)));
	// The builder reports the description it could not build; the weather module adds nothing.
	for (const std::wstring& line : errors.lines())
		EXPECT_EQ(std::wstring::npos, line.find(L"Cloud entity failed")) << std::string(line.begin(), line.end());
}

TEST_F(WeatherEntityFactoryTest, RendererQueuesSkiesAndCloudsOnly)
{
	Ref<WeatherEntityRenderer> renderer = new WeatherEntityRenderer();
	EXPECT_EQ((world::IEntityRenderer::TypeSet{ &SkyEntity::getClassTypeInfo(), &CloudEntity::getClassTypeInfo() }), renderer->getEntityTypes());

	Ref<world::WorldEntityRenderers> renderers = new world::WorldEntityRenderers();
	renderers->add(new world::GroupEntityRenderer());
	renderers->add(renderer);
	Ref<world::WorldContext> context = new world::WorldContext(nullptr, renderers);
	// The angle is 90 degrees, so at the cloud's distance of 40 the view reaches 40 units to each
	// side of its axis.
	Ref<world::WorldRenderView> view = perspectiveView(1.5707964f, 1.0f, 1000.0f);

	Ref<world::GroupEntity> root = new world::GroupEntity();
	root->addEntity(build(skyData(m_null.defaultShader)));
	root->addEntity(build(cloudData(m_null.defaultShader)));
	root->addEntity(new world::NullEntity(Transform()));
	context->render(view, root);
	context->flush(view);
	// The sky, the cloud's one slice and the refresh of its image.
	EXPECT_EQ(3u, context->getRenderContext()->getQueuedCount(render::RqAlphaBlend));
	EXPECT_EQ(0u, context->getRenderContext()->getQueuedCount(render::RqOpaque));

	// An entity of another type handed to the renderer directly is ignored.
	context->getRenderContext()->flush();
	Ref<world::NullEntity> other = new world::NullEntity(Transform());
	// Goes past the dispatch by entity type that the context does, so it is the renderer's own
	// handling of a foreign type that is tested.
	renderer->render(context, view, other);
	renderer->flush(context, view);
	EXPECT_EQ(0u, context->getRenderContext()->getQueuedCount(render::RqAlphaBlend));
	root->destroy();
}

}

}
