#include <algorithm>
#include <string>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Common/TestDatabase.h"
#include "Scene/Scene.h"
#include "Scene/SceneFactory.h"
#include "Scene/SceneResource.h"
#include "Theater/TheaterController.h"
#include "Theater/TheaterControllerData.h"
#include "TheaterTestSupport.h"
#include "World/Entity/EntityBuilder.h"
#include "World/Entity/GroupEntityData.h"
#include "World/Entity/IEntityManager.h"
#include "World/Entity/NullEntity.h"
#include "World/Entity/NullEntityData.h"
#include "World/Entity/WorldEntityFactory.h"

namespace korvane::theater::test
{
namespace
{

using korvane::test::expectNear;

Ref<world::NullEntityData> marker(const std::wstring& name)
{
	Ref<world::NullEntityData> data = new world::NullEntityData();
	data->setName(name);
	return data;
}

Ref<TrackData> track(world::EntityData* entity, const TransformPath& path, world::EntityData* lookAt = nullptr)
{
	Ref<TrackData> data = new TrackData();
	data->setEntityData(entity);
	data->setLookAtEntityData(lookAt);
	data->getPath() = path;
	return data;
}

/*! A level in a compact database whose scene resource holds a group of markers and a theater
 * controller whose tracks name the markers' own descriptions; scenes bound through the scene
 * factory, so everything is read back from the file.
 */
class TheaterSceneTest : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(m_assets.valid());
		forceLinkType(TheaterControllerData::getClassTypeInfo());
		m_builder = new world::EntityBuilder();
		m_builder->addFactory(new world::WorldEntityFactory(m_assets.database));
		m_assets.resourceManager->addFactory(new scene::SceneFactory(m_assets.database, nullptr, m_builder, 0));
	}

	void TearDown() override
	{
		if (m_scene)
			m_scene->destroy();
		m_scene = nullptr;
		m_assets.close();
	}

	//! Stores a scene of the markers and the controller and binds it.
	Ref<scene::Scene> bindScene(const std::vector<Ref<world::EntityData>>& markers, TheaterControllerData* controller)
	{
		Ref<world::GroupEntityData> root = new world::GroupEntityData();
		root->setName(L"Root");
		for (const Ref<world::EntityData>& data : markers)
			root->getEntityData().push_back(data);
		Ref<scene::SceneResource> resource = new scene::SceneResource();
		resource->setEntityData(root);
		resource->setControllerData(controller);
		const Guid guid = m_assets.store(L"levels/Theater", resource);
		Ref<resource::IResourceHandle> handle = m_assets.resourceManager->bind(scene::Scene::getClassTypeInfo(), guid);
		m_scene = handle ? checkedCast<scene::Scene>(handle->get()) : nullptr;
		return m_scene;
	}

	Ref<world::NullEntity> entity(const std::wstring& name) const
	{
		return checkedCast<world::NullEntity>(m_scene->getEntityManager()->getEntity(world::NullEntity::getClassTypeInfo(), name).ptr());
	}

	static Transform placed(const world::NullEntity* entity)
	{
		Transform transform;
		EXPECT_TRUE(entity->getTransform(transform));
		return transform;
	}

	korvane::test::TestDatabase m_assets{ "theater.compact" };
	Ref<world::EntityBuilder> m_builder;
	Ref<scene::Scene> m_scene;
};

}

TEST_F(TheaterSceneTest, EntitiesFollowTheirTracksAtSceneTimes)
{
	Ref<world::NullEntityData> mover = marker(L"Mover");
	Ref<world::NullEntityData> looper = marker(L"Looper");
	Ref<world::NullEntityData> camera = marker(L"Camera");
	Ref<world::NullEntityData> target = marker(L"Target");

	const TransformPath moverPath = curvedPath(5);
	// Eleven keys, 0 to 10, with the section from 2 to 6 looping and a one-second eased seam.
	const TransformPath looperPath = curvedPath(11);
	TransformPath cameraPath;
	cameraPath.insert(0.0f, frame(0.0f, 5.0f, -10.0f));
	cameraPath.insert(4.0f, frame(8.0f, 5.0f, -10.0f));
	TransformPath targetPath;
	targetPath.insert(0.0f, frame(2.0f, 1.0f, 6.0f));

	Ref<TheaterControllerData> controller = new TheaterControllerData();
	controller->setDuration(0.0f);
	controller->setLoop(false);
	controller->getTrackData().push_back(track(mover, moverPath));
	Ref<TrackData> looperTrack = track(looper, looperPath);
	looperTrack->setLoop(2.0f, 6.0f, 1.0f);
	controller->getTrackData().push_back(looperTrack);
	controller->getTrackData().push_back(track(camera, cameraPath, target));
	controller->getTrackData().push_back(track(target, targetPath));

	korvane::test::LogCapture warnings(log::warning);
	ASSERT_TRUE(bindScene({ mover, looper, camera, target }, controller));
	EXPECT_TRUE(warnings.lines().empty());
	ASSERT_TRUE(checkedCast<TheaterController>(m_scene->getController()));
	ASSERT_EQ(4u, checkedCast<TheaterController>(m_scene->getController())->getTracks().size());
	Ref<world::NullEntity> moverEntity = entity(L"Mover");
	Ref<world::NullEntity> looperEntity = entity(L"Looper");
	Ref<world::NullEntity> cameraEntity = entity(L"Camera");
	ASSERT_TRUE(moverEntity && looperEntity && cameraEntity);

	// At every key's time the mover sits on that key.
	for (const TransformPath::Key& key : moverPath.getKeys())
	{
		SCOPED_TRACE(key.T);
		m_scene->update(key.T, 0.1f);
		expectTransform(key.value.transform(), placed(moverEntity));
	}
	// Between keys it is on the spline, and past the last key it stays there.
	m_scene->update(2.5f, 0.1f);
	expectTransform(moverPath.evaluate(2.5f, 0.0f, false).transform(), placed(moverEntity));
	m_scene->update(9.0f, 0.1f);
	expectTransform(moverPath.getKeys()[4].value.transform(), placed(moverEntity));

	// Scene time 11 is loop time 3: the looper sits on key 3.
	m_scene->update(11.0f, 0.1f);
	expectTransform(looperPath.getKeys()[3].value.transform(), placed(looperEntity));
	// Times 5.5 and 9.5 are the seam's middle: weight 0.5, halfway between the path at 5.5 and at 1.5.
	const Vector4 halfway = (looperPath.evaluate(5.5f, 0.0f, false).position + looperPath.evaluate(1.5f, 0.0f, false).position) * SimdScalar(0.5f);
	for (float time : { 5.5f, 9.5f })
	{
		SCOPED_TRACE(time);
		m_scene->update(time, 0.1f);
		expectNear(halfway.asDirection(), placed(looperEntity).getTranslation(), 1e-4f);
	}

	// The camera moves along its path and turns toward the target.
	for (float time : { 0.0f, 2.0f, 4.0f })
	{
		SCOPED_TRACE(time);
		m_scene->update(time, 0.1f);
		const Transform looking = placed(cameraEntity);
		const Vector4 eye = cameraPath.evaluate(time, 0.0f, false).position.asDirection();
		expectNear(eye, looking.getTranslation(), 1e-5f);
		expectNear(normalize3(Vector4(2.0f, 1.0f, 6.0f, 0.0f) - eye), forward(looking), 1e-5f);
	}
}

// A track whose entity is not in the scene, or is not spatial, is left out with a warning; the
// scene and its other tracks go on.
TEST_F(TheaterSceneTest, TrackWithoutItsEntityIsSkipped)
{
	Ref<world::NullEntityData> mover = marker(L"Mover");
	Ref<world::NullEntityData> watcher = marker(L"Watcher");
	Ref<world::NullEntityData> missing = marker(L"Elsewhere");
	// A group entity has no transform of its own.
	Ref<world::GroupEntityData> group = new world::GroupEntityData();
	group->setName(L"Group");
	Ref<TheaterControllerData> controller = new TheaterControllerData();
	controller->getTrackData().push_back(track(missing, curvedPath(3)));
	controller->getTrackData().push_back(track(nullptr, curvedPath(3)));
	controller->getTrackData().push_back(track(group, curvedPath(3)));
	controller->getTrackData().push_back(track(mover, curvedPath(3), missing));
	controller->getTrackData().push_back(track(watcher, curvedPath(2), group));

	korvane::test::LogCapture warnings(log::warning);
	ASSERT_TRUE(bindScene({ mover, watcher, group }, controller));
	const std::vector<std::wstring> lines = warnings.lines();
	ASSERT_EQ(3u, lines.size());
	EXPECT_EQ(L"Theater track skipped; no spatial entity was built from \"Elsewhere\"", lines[0]);
	EXPECT_EQ(L"Theater track skipped; no spatial entity was built from \"\"", lines[1]);
	EXPECT_EQ(L"Theater track skipped; no spatial entity was built from \"Group\"", lines[2]);

	Ref<TheaterController> theater = checkedCast<TheaterController>(m_scene->getController());
	ASSERT_TRUE(theater);
	ASSERT_EQ(2u, theater->getTracks().size());
	// A look-at target that is missing or not spatial only means the track looks at nothing.
	EXPECT_FALSE(theater->getTracks()[0]->getLookAtEntity());
	EXPECT_FALSE(theater->getTracks()[1]->getLookAtEntity());
	m_scene->update(1.0f, 0.1f);
	expectTransform(curvedPath(3).getKeys()[1].value.transform(), placed(entity(L"Mover")));
	expectTransform(curvedPath(2).getKeys()[1].value.transform(), placed(entity(L"Watcher")));
}

}
