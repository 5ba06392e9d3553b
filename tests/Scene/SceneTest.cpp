/*
 * Tests scenes from stored data to running object. A SceneResource is turned into a Scene by
 * createScene, called directly or through SceneFactory and the resource manager. The fixture can
 * store a small level and supplies the builder for its entities, while a recording controller and
 * root entity note what a scene passes to them. The tests then follow the shadow quality cap, the
 * post processing reference, failed builds, updates and destruction, the binary form and the build
 * through a world renderer.
 */
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Common/TestDatabase.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Database/Database.h"
#include "Resource/ResourceManager.h"
#include "Scene/ISceneController.h"
#include "Scene/ISceneControllerData.h"
#include "Scene/Scene.h"
#include "Scene/SceneFactory.h"
#include "Scene/SceneResource.h"
#include "World/Entity/DirectionalLightEntity.h"
#include "World/Entity/DirectionalLightEntityData.h"
#include "World/Entity/Entity.h"
#include "World/Entity/EntityBuilder.h"
#include "World/Entity/EntityManager.h"
#include "World/Entity/EntityUpdate.h"
#include "World/Entity/ExternalEntityData.h"
#include "World/Entity/GroupEntity.h"
#include "World/Entity/GroupEntityData.h"
#include "World/Entity/NullEntity.h"
#include "World/Entity/NullEntityData.h"
#include "World/Entity/PointLightEntity.h"
#include "World/Entity/PointLightEntityData.h"
#include "World/Entity/SpatialGroupEntity.h"
#include "World/Entity/SpatialGroupEntityData.h"
#include "World/Entity/WorldEntityFactory.h"
#include "World/PostProcess/PostProcessFactory.h"
#include "World/PostProcess/PostProcessSettings.h"
#include "World/PostProcess/PostProcessFakes.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderSettings.h"
#include "World/WorldRenderView.h"
#include "World/WorldRenderer.h"
#include "World/Entity/GroupEntityRenderer.h"

namespace korvane::scene::test
{

// Records what the scene hands it; finds the camera while the scene is being built.
class RecordingController : public ISceneController
{
	KORVANE_RTTI_CLASS;

public:
	void update(Scene* scene, float time, float deltaTime) override
	{
		scenes.push_back(scene);
		times.push_back(time);
		deltaTimes.push_back(deltaTime);
	}

	Ref<world::Entity> camera;
	// Each update adds one entry to all three vectors, so the same index in each describes the
	// same call.
	std::vector<Scene*> scenes;
	std::vector<float> times;
	std::vector<float> deltaTimes;
};

// Controller data whose product shows when it was made, as the lookup of the camera by name needs
// the entities to be in the manager already. With m_failing set it answers null, which createScene
// treats as a failed build.
class RecordingControllerData : public ISceneControllerData
{
	KORVANE_RTTI_CLASS;

public:
	Ref<ISceneController> createController(world::IEntityBuilder*, world::IEntityManager* entityManager) const override
	{
		if (m_failing)
			return nullptr;
		Ref<RecordingController> controller = new RecordingController();
		controller->camera = entityManager->getEntity(world::NullEntity::getClassTypeInfo(), std::wstring(L"Camera"));
		return controller;
	}

	bool serialize(ISerializer& serializer) override
	{
		return serializer >> Member<bool>(L"failing", m_failing);
	}

	bool m_failing = false;
};

// Counts updates and destruction; stands in for a scene's root.
class RecordingEntity : public world::Entity
{
	KORVANE_RTTI_CLASS;

public:
	void update(const world::EntityUpdate* update) override { deltaTimes.push_back(update->getDeltaTime()); }

	// Only counts, so a test can tell whether the scene passed destruction on once or twice.
	void destroy() override { ++destroyed; }

	std::vector<float> deltaTimes;
	int destroyed = 0;
};

// The data class alone uses the factory macro: it is read back from streams and the database,
// while the controller and the entity are made with new in this code.
KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.scene.test.RecordingController", RecordingController, ISceneController)
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.scene.test.RecordingControllerData", 0, RecordingControllerData, ISceneControllerData)
KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.scene.test.RecordingEntity", RecordingEntity, world::Entity)

namespace
{

// Shadows are switched on too, so a test can see that capping the quality leaves the enabled flag
// alone.
Ref<world::WorldRenderSettings> settingsWithQuality(world::WorldRenderSettings::ShadowQuality quality)
{
	Ref<world::WorldRenderSettings> settings = new world::WorldRenderSettings();
	settings->m_shadowsEnabled = true;
	settings->m_shadowsQuality = quality;
	return settings;
}

// The scene's own lines, without those of the resource manager it binds through.
std::vector<std::wstring> sceneLines(const korvane::test::LogCapture& capture)
{
	// Lines are picked by their text, which both messages about the settings contain. Their order
	// is kept, so tests can compare the whole list.
	std::vector<std::wstring> lines;
	for (const std::wstring& line : capture.lines())
	{
		if (line.find(L"post processing settings") != std::wstring::npos)
			lines.push_back(line);
	}
	return lines;
}

// Scene resources in a compact database made per test, bound through the resource manager.
class SceneTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// A fatal failure in SetUp also keeps the test body from running, so no test goes on with
		// a database that could not be set up.
		ASSERT_TRUE(m_assets.valid());
		m_entityBuilder = new world::EntityBuilder();
		m_entityBuilder->addFactory(new world::WorldEntityFactory(m_assets.database));
		m_assets.resourceManager->addFactory(new world::PostProcessFactory(m_assets.database));
	}

	// Not part of SetUp, because the cap differs between tests and some call createScene without a
	// factory. The factory is registered so that bindScene can reach it, and returned so that a
	// test can also call it directly.
	Ref<SceneFactory> addSceneFactory(int32_t maxShadowQuality)
	{
		Ref<SceneFactory> factory = new SceneFactory(m_assets.database, nullptr, m_entityBuilder, maxShadowQuality);
		m_assets.resourceManager->addFactory(factory);
		return factory;
	}

	// Goes through the manager, so its caching applies, unlike a direct create() on the factory.
	// If the manager gives no handle, the result is an empty scene.
	Ref<Scene> bindScene(const Guid& guid)
	{
		Ref<resource::IResourceHandle> handle = m_assets.resourceManager->bind(Scene::getClassTypeInfo(), guid);
		return handle ? checkedCast<Scene>(handle->get()) : nullptr;
	}

	// A level: a root group with an external group of lights, a camera, a spatial group and a controller.
	Guid storeLevel(world::WorldRenderSettings::ShadowQuality quality, bool withPostProcess)
	{
		// The lights are stored as an instance of their own before the root is put together,
		// because the external entity below needs the GUID that store() returns.
		Ref<world::GroupEntityData> lights = new world::GroupEntityData();
		lights->setName(L"Lights");
		Ref<world::DirectionalLightEntityData> sun = new world::DirectionalLightEntityData();
		sun->setName(L"Sun");
		lights->getEntityData().push_back(sun);
		Ref<world::PointLightEntityData> lamp = new world::PointLightEntityData();
		lamp->setName(L"Lamp");
		lights->getEntityData().push_back(lamp);
		const Guid lightsGuid = m_assets.store(L"levels/Lights", lights);

		Ref<world::GroupEntityData> root = new world::GroupEntityData();
		root->setName(L"Root");
		Ref<world::ExternalEntityData> external = new world::ExternalEntityData();
		external->setName(L"LightsPlaced");
		// getGuid() gives access to the member itself, so assigning to its result sets the GUID of
		// the external entity.
		external->getGuid() = lightsGuid;
		root->getEntityData().push_back(external);
		Ref<world::NullEntityData> camera = new world::NullEntityData();
		camera->setName(L"Camera");
		root->getEntityData().push_back(camera);
		Ref<world::SpatialGroupEntityData> group = new world::SpatialGroupEntityData();
		group->setName(L"Props");
		Ref<world::NullEntityData> marker = new world::NullEntityData();
		marker->setName(L"Marker");
		group->getEntityData().push_back(marker);
		root->getEntityData().push_back(group);

		Ref<SceneResource> resource = new SceneResource();
		resource->setWorldRenderSettings(settingsWithQuality(quality));
		resource->setEntityData(root);
		resource->setControllerData(new RecordingControllerData());
		if (withPostProcess)
		{
			// The true given here is what the level test reads back through getRequireHighRange().
			// The scene resource holds only the GUID of these settings, so they have to be bound
			// while the scene is built.
			Ref<world::PostProcessSettings> postProcess = new world::PostProcessSettings({}, {}, true);
			resource->setPostProcessSettings(resource::ResourceRef<world::PostProcessSettings>(m_assets.store(L"levels/PostProcess", postProcess)));
		}
		return m_assets.store(L"levels/Level", resource);
	}

	// Members are destroyed in reverse order, so the fixture lets go of the entity builder, whose
	// factory was given this database, before the database itself goes.
	korvane::test::TestDatabase m_assets{ "scene.compact" };
	Ref<world::EntityBuilder> m_entityBuilder;
};

TEST_F(SceneTest, LevelBuildsThroughTheSceneFactory)
{
	const Guid guid = storeLevel(world::WorldRenderSettings::SqHigh, true);
	addSceneFactory(1);

	// The capture starts after the level was stored, so it covers just the binding and building of
	// the scene.
	korvane::test::LogCapture errors;
	Ref<Scene> scene = bindScene(guid);
	ASSERT_TRUE(scene);
	EXPECT_TRUE(errors.lines().empty());

	Ref<world::IEntityManager> manager = scene->getEntityManager();
	ASSERT_TRUE(manager);
	Ref<world::Entity> camera = manager->getEntity(world::NullEntity::getClassTypeInfo(), std::wstring(L"Camera"));
	ASSERT_TRUE(camera);
	// Marker lies inside the spatial group, and Sun and Lamp come in through the external entity.
	// Finding them here shows that nested and external entities are registered with the same
	// manager as the camera.
	EXPECT_TRUE(manager->getEntity(world::NullEntity::getClassTypeInfo(), std::wstring(L"Marker")));
	EXPECT_TRUE(manager->getEntity(world::DirectionalLightEntity::getClassTypeInfo(), std::wstring(L"Sun")));
	EXPECT_TRUE(manager->getEntity(world::PointLightEntity::getClassTypeInfo(), std::wstring(L"Lamp")));
	EXPECT_EQ(1, manager->getEntityCount(world::SpatialGroupEntity::getClassTypeInfo()));
	EXPECT_TRUE(checkedCast<world::GroupEntity>(scene->getRootEntity()));

	// The controller was made after the tree, so it found the camera by name.
	Ref<RecordingController> controller = checkedCast<RecordingController>(scene->getController());
	ASSERT_TRUE(controller);
	EXPECT_EQ(camera, controller->camera);

	// Capped by "World.ShadowQuality" 1; the stored resource keeps SqHigh.
	EXPECT_EQ(world::WorldRenderSettings::SqLow, scene->getWorldRenderSettings()->m_shadowsQuality);
	EXPECT_TRUE(scene->getWorldRenderSettings()->m_shadowsEnabled);
	Ref<SceneResource> stored = m_assets.database->getObjectReadOnly<SceneResource>(guid);
	ASSERT_TRUE(stored);
	EXPECT_EQ(world::WorldRenderSettings::SqHigh, stored->getWorldRenderSettings()->m_shadowsQuality);

	Ref<world::PostProcessSettings> postProcess = scene->getPostProcessSettings();
	ASSERT_TRUE(postProcess);
	EXPECT_TRUE(postProcess->getRequireHighRange());

	// Cacheable: the same GUID gives the same scene.
	EXPECT_EQ(scene, bindScene(guid));

	// Time and step have different values, so swapped arguments would show in the checks below.
	scene->update(2.5f, 0.25f);
	ASSERT_EQ(1u, controller->times.size());
	EXPECT_EQ(scene.ptr(), controller->scenes[0]);
	EXPECT_EQ(2.5f, controller->times[0]);
	EXPECT_EQ(0.25f, controller->deltaTimes[0]);

	// The local reference keeps the Scene object alive. What goes is everything it held, so its
	// getters answer null from here on.
	scene->destroy();
	EXPECT_FALSE(scene->getRootEntity());
	EXPECT_FALSE(scene->getEntityManager());
	EXPECT_FALSE(scene->getController());
	EXPECT_FALSE(scene->getWorldRenderSettings());
	EXPECT_FALSE(scene->getPostProcessSettings());
}

TEST_F(SceneTest, ShadowQualityIsCappedByTheSetting)
{
	using WRS = world::WorldRenderSettings;
	struct Case
	{
		int32_t maxQuality;
		WRS::ShadowQuality stored;
		WRS::ShadowQuality expected;
	};
	// The lower of cap and stored quality wins. A cap of 1 turns SqHigh into SqLow, a cap of 2
	// leaves SqLow as it is, and a cap of 0 takes SqMedium down to SqNoFilter.
	const Case cases[] =
	{
		{ 3, WRS::SqHigh, WRS::SqHigh },
		{ 1, WRS::SqHigh, WRS::SqLow },
		{ 2, WRS::SqLow, WRS::SqLow },
		{ 0, WRS::SqMedium, WRS::SqNoFilter }
	};

	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.maxQuality);
		Ref<SceneResource> resource = new SceneResource();
		resource->setWorldRenderSettings(settingsWithQuality(c.stored));
		Ref<Scene> scene = resource->createScene(m_assets.resourceManager, m_entityBuilder, new world::EntityManager(), c.maxQuality);
		ASSERT_TRUE(scene);
		EXPECT_EQ(c.expected, scene->getWorldRenderSettings()->m_shadowsQuality);
		// The cap must act on the scene's own settings. If it changed the resource, later scenes
		// built from it with a higher cap would stay lowered.
		EXPECT_EQ(c.stored, resource->getWorldRenderSettings()->m_shadowsQuality);
	}

	// A reconfigured factory caps the scenes it builds from then on.
	const Guid guid = m_assets.store(L"levels/Plain", new SceneResource());
	Ref<SceneFactory> factory = addSceneFactory(3);
	factory->setMaxShadowQuality(1);
	// Calling the factory directly makes sure that the scene is built after the change of cap.
	Ref<Scene> scene = checkedCast<Scene>(factory->create(m_assets.resourceManager, Scene::getClassTypeInfo(), guid));
	ASSERT_TRUE(scene);
	EXPECT_EQ(WRS::SqLow, scene->getWorldRenderSettings()->m_shadowsQuality);
}

TEST_F(SceneTest, MissingOrForeignResourcesGiveNoScene)
{
	Ref<SceneFactory> factory = addSceneFactory(3);
	// This GUID leads to an object that is no SceneResource, while the absent one leads to
	// nothing. The factory must answer null for both.
	const Guid foreign = m_assets.store(L"levels/NotAScene", new world::WorldRenderSettings());
	Guid absent;
	ASSERT_TRUE(absent.create());

	EXPECT_FALSE(factory->create(m_assets.resourceManager, Scene::getClassTypeInfo(), foreign));
	EXPECT_FALSE(factory->create(m_assets.resourceManager, Scene::getClassTypeInfo(), absent));
	// The same failure seen through the manager: whether it gives no handle or one without an
	// object, the result must be an empty scene.
	EXPECT_FALSE(bindScene(absent));
}

TEST_F(SceneTest, PostProcessingSettingsThatCannotBeFoundAreLoggedAndLeftOut)
{
	Guid absent;
	ASSERT_TRUE(absent.create());

	struct Case
	{
		const char* name;
		Guid guid;
		std::vector<std::wstring> lines;
	};
	// An unset GUID means that no settings are wanted, so nothing is logged. A GUID without an
	// instance still passes the bind and is noticed only by the validation, hence the single line.
	const Case cases[] =
	{
		{ "no GUID", Guid(), {} },
		{ "GUID of no instance", absent, { L"Unable to validate post processing settings" } }
	};

	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		Ref<SceneResource> resource = new SceneResource();
		resource->setPostProcessSettings(resource::ResourceRef<world::PostProcessSettings>(c.guid));
		korvane::test::LogCapture errors;
		Ref<Scene> scene = resource->createScene(m_assets.resourceManager, m_entityBuilder, new world::EntityManager(), 3);
		ASSERT_TRUE(scene);
		EXPECT_FALSE(scene->getPostProcessSettings());
		EXPECT_EQ(c.lines, sceneLines(errors));
	}

	// Without a resource manager to bind through, both lines are written.
	Ref<SceneResource> resource = new SceneResource();
	resource->setPostProcessSettings(resource::ResourceRef<world::PostProcessSettings>(absent));
	korvane::test::LogCapture errors;
	// The bind fails first and the validation after it, which fixes the order of the two lines.
	// Missing settings do not stop the scene from being made.
	Ref<Scene> scene = resource->createScene(nullptr, m_entityBuilder, new world::EntityManager(), 3);
	ASSERT_TRUE(scene);
	EXPECT_EQ((std::vector<std::wstring>{ L"Unable to bind post processing settings", L"Unable to validate post processing settings" }), sceneLines(errors));
}

TEST_F(SceneTest, ControllerThatCannotBeCreatedGivesNoSceneAndEndsTheBuild)
{
	Ref<SceneResource> resource = new SceneResource();
	Ref<world::NullEntityData> camera = new world::NullEntityData();
	camera->setName(L"Camera");
	resource->setEntityData(camera);
	Ref<RecordingControllerData> failing = new RecordingControllerData();
	failing->m_failing = true;
	resource->setControllerData(failing);

	// The camera is already built when the controller is refused, so createScene gives up in the
	// middle of a build and has to close it on the builder.
	EXPECT_FALSE(resource->createScene(m_assets.resourceManager, m_entityBuilder, new world::EntityManager(), 3));

	// The builder was ended: a following build starts cleanly and registers its entities.
	korvane::test::LogCapture errors;
	// The same resource and builder are used again, so a build left open by the failed call would
	// show as a logged error or as a camera missing from the new manager.
	resource->setControllerData(nullptr);
	Ref<world::EntityManager> manager = new world::EntityManager();
	Ref<Scene> scene = resource->createScene(m_assets.resourceManager, m_entityBuilder, manager, 3);
	ASSERT_TRUE(scene);
	EXPECT_FALSE(scene->getController());
	EXPECT_TRUE(manager->getEntity(world::NullEntity::getClassTypeInfo(), std::wstring(L"Camera")));
	EXPECT_TRUE(errors.lines().empty());
}

TEST_F(SceneTest, RootThatCannotBeBuiltLeavesASceneWithoutRoot)
{
	Guid absent;
	ASSERT_TRUE(absent.create());
	Ref<world::ExternalEntityData> external = new world::ExternalEntityData();
	// The external entity points at no stored instance, so no root can come out of it. Unlike a
	// refused controller, this still gives a scene.
	external->getGuid() = absent;
	Ref<SceneResource> resource = new SceneResource();
	resource->setEntityData(external);

	Ref<Scene> scene = resource->createScene(m_assets.resourceManager, m_entityBuilder, new world::EntityManager(), 3);
	ASSERT_TRUE(scene);
	EXPECT_FALSE(scene->getRootEntity());
	// Neither call may rely on a root being there.
	scene->update(1.0f, 0.5f);
	scene->destroy();
}

TEST(SceneUpdateTest, ControllerThenEntitiesAndDestroyReachesTheRoot)
{
	Ref<RecordingEntity> root = new RecordingEntity();
	Ref<RecordingController> controller = new RecordingController();
	// The parts are handed over directly, without resource or builder, so the recorders are the
	// very objects the scene calls.
	Ref<Scene> scene = new Scene(new world::EntityManager(), controller, root, new world::WorldRenderSettings(), nullptr);

	scene->update(1.0f, 0.125f);
	// The second time is the first plus the step: 1.0 + 0.125 = 1.125. These values are exact in
	// binary floating point, so the vectors can be compared for equality.
	scene->update(1.125f, 0.125f);
	EXPECT_EQ((std::vector<float>{ 1.0f, 1.125f }), controller->times);
	EXPECT_EQ((std::vector<float>{ 0.125f, 0.125f }), root->deltaTimes);

	// Without a controller only the entities are updated.
	Ref<RecordingEntity> lone = new RecordingEntity();
	Ref<Scene> plain = new Scene(new world::EntityManager(), nullptr, lone, new world::WorldRenderSettings(), nullptr);
	plain->update(0.0f, 0.5f);
	EXPECT_EQ((std::vector<float>{ 0.5f }), lone->deltaTimes);

	scene->destroy();
	EXPECT_EQ(1, root->destroyed);
	EXPECT_FALSE(scene->getRootEntity());
	// The first call let go of the root, so the second has nothing to pass destruction on to and
	// the count stays at 1.
	scene->destroy();
	EXPECT_EQ(1, root->destroyed);
}

TEST(SceneResourceTest, MembersRoundTripInTheBinaryForm)
{
	Guid guid;
	ASSERT_TRUE(guid.create());
	Ref<SceneResource> resource = new SceneResource();
	resource->setWorldRenderSettings(settingsWithQuality(world::WorldRenderSettings::SqLow));
	resource->setPostProcessSettings(resource::ResourceRef<world::PostProcessSettings>(guid));
	Ref<world::NullEntityData> camera = new world::NullEntityData();
	camera->setName(L"Camera");
	resource->setEntityData(camera);
	resource->setControllerData(new RecordingControllerData());

	std::vector<uint8_t> buffer;
	{
		// The inner scope ends the writing stream before the same buffer is opened for reading.
		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, false, true);
		ASSERT_TRUE(BinarySerializer(stream).writeObject(resource));
	}
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, true, false);
	Ref<SceneResource> read = checkedCast<SceneResource>(BinarySerializer(stream).readObject());
	ASSERT_TRUE(read);
	EXPECT_EQ(world::WorldRenderSettings::SqLow, read->getWorldRenderSettings()->m_shadowsQuality);

	// The scene built from the copy resolves the same camera and has a controller.
	Ref<world::EntityBuilder> builder = new world::EntityBuilder();
	// A null database will do here, because the root is plain NullEntityData with no external GUID
	// to look up.
	builder->addFactory(new world::WorldEntityFactory(nullptr));
	korvane::test::LogCapture errors;
	Ref<Scene> scene = read->createScene(nullptr, builder, new world::EntityManager(), 3);
	ASSERT_TRUE(scene);
	EXPECT_TRUE(scene->getEntityManager()->getEntity(world::NullEntity::getClassTypeInfo(), std::wstring(L"Camera")));
	EXPECT_TRUE(checkedCast<RecordingController>(scene->getController()));
	// The GUID came back: binding it without a manager is reported.
	EXPECT_EQ(2u, sceneLines(errors).size());
}

TEST(SceneBuildTest, BuildGoesThroughTheWorldRendererOnlyWithARoot)
{
	// The fake view is given the address of this journal. Locals are destroyed in reverse order,
	// so the journal outlives the references below it.
	world::test::Journal journal;
	Ref<korvane::test::NullRenderSystem> system = new korvane::test::NullRenderSystem();
	Ref<world::test::FakeView> view = new world::test::FakeView(&journal);
	Ref<world::WorldEntityRenderers> renderers = new world::WorldEntityRenderers();
	// The group renderer is enough, since a GroupEntity is the only kind of root used here.
	renderers->add(new world::GroupEntityRenderer());
	Ref<world::WorldRenderer> renderer = new world::WorldRenderer();
	ASSERT_TRUE(renderer->create(world::WorldRenderSettings(), renderers, nullptr, system, view, 0, 3));

	// The renderer's visual build sets the eye from the view matrix: (0, 0, 0, 1) for the identity.
	struct Case
	{
		const char* name;
		Ref<world::Entity> root;
		Vector4 eye;
	};
	const Case cases[] =
	{
		{ "with a root", new world::GroupEntity(), Vector4(0, 0, 0, 1) },
		{ "without a root", nullptr, Vector4(7, 7, 7, 1) }
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		Ref<Scene> scene = new Scene(new world::EntityManager(), nullptr, c.root, new world::WorldRenderSettings(), nullptr);
		world::WorldRenderView worldView;
		// A value the identity view cannot produce: a build that reaches the renderer replaces it
		// with (0, 0, 0, 1), and one that is skipped leaves the sevens in place.
		worldView.setEyePosition(Vector4(7, 7, 7, 1));
		scene->build(renderer, worldView, 1);
		EXPECT_EQ(c.eye, worldView.getEyePosition());
		scene->destroy();
	}
	// Comes after the loop, so each scene is destroyed while the renderer it was built with still
	// exists.
	renderer->destroy();
}

}

}
