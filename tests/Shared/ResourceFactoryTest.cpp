/*
 * Checks the level resource factories, the versioned scene format and the type registry against
 * known data. The fixture opens a test database and hands it to three factories in a resource
 * manager; the factory test stores one asset of each kind and fetches it by GUID, first straight
 * from a factory, then through the manager. The version test feeds handmade bytes to the binary
 * reader and counts the logged lines. The last test compares registered type records with a table.
 */
#include "Common/LogCapture.h"
#include "Common/TestDatabase.h"
#include "Common/TypeRecords.h"
#include "Core/AssertTestMode.h"
#include "Shared/Data/AchivementInfo.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Level/LevelEntityData.h"
#include "Shared/Level/LevelSceneData.h"
#include "Shared/Level/VoxaSet.h"
#include "Shared/Resources/LevelEntityDataResourceFactory.h"
#include "Shared/Resources/LevelSceneDataResourceFactory.h"
#include "Shared/Resources/VoxaSetResourceFactory.h"
#include "Shared/SharedTestSupport.h"
#include "World/Entity/SpatialEntityData.h"

namespace game::test
{
namespace
{

class ResourceFactoryTest : public ::testing::Test
{
protected:
	// A failed assertion here keeps the test body from running, so the body can use the database
	// without checking it again.
	void SetUp() override
	{
		registerGameTypes();
		ASSERT_TRUE(m_assets.valid());
		m_assets.resourceManager->addFactory(new VoxaSetResourceFactory(m_assets.database));
		m_assets.resourceManager->addFactory(new LevelSceneDataResourceFactory(m_assets.database));
		m_assets.resourceManager->addFactory(new LevelEntityDataResourceFactory(m_assets.database));
	}

	TestDatabase m_assets;
};

}

TEST_F(ResourceFactoryTest, EachFactoryServesItsTypeFromTheDatabase)
{
	Ref<LevelEntityData> level = new LevelEntityData();
	level->setName(L"Level");
	Ref<LevelSceneData> scene = new LevelSceneData();
	// The scene holds the level by reference, so reading the scene back must bring the level
	// along; the name set above identifies it at the end of the test.
	scene->m_levelEntityData = level;
	Ref<VoxaSet> voxaSet = new VoxaSet();
	voxaSet->m_playerEntity = new world::SpatialEntityData();
	const Guid sceneGuid = m_assets.store(L"Levels/Scene", scene);
	const Guid levelGuid = m_assets.store(L"Levels/Level", level);
	const Guid voxaSetGuid = m_assets.store(L"Levels/VoxaSet", voxaSet);

	struct Case
	{
		Ref<resource::IResourceFactory> factory;
		const TypeInfo& type;
		Guid guid;
		Guid other;
	};
	// The wrong assets go round in a ring (scene gets level, level gets voxa set, voxa set gets
	// scene), so each stored asset is once the right one and once the wrong one.
	const Case cases[] = {
		{ new LevelSceneDataResourceFactory(m_assets.database), LevelSceneData::getClassTypeInfo(), sceneGuid, levelGuid },
		{ new LevelEntityDataResourceFactory(m_assets.database), LevelEntityData::getClassTypeInfo(), levelGuid, voxaSetGuid },
		{ new VoxaSetResourceFactory(m_assets.database), VoxaSet::getClassTypeInfo(), voxaSetGuid, sceneGuid },
	};
	// A created GUID that is never stored, so a failed create comes from the lookup and not from
	// an empty GUID.
	Guid absent;
	ASSERT_TRUE(absent.create());
	for (const Case& c : cases)
	{
		EXPECT_EQ(resource::IResourceFactory::TypeSet{ &c.type }, c.factory->getResourceTypes()) << c.type.getName();
		EXPECT_TRUE(c.factory->isCacheable()) << c.type.getName();
		Ref<Object> made = c.factory->create(m_assets.resourceManager, c.type, c.guid);
		ASSERT_TRUE(made) << c.type.getName();
		// Type records are compared by address, so an object of a derived class would fail too.
		EXPECT_EQ(&c.type, &made->getTypeInfo());
		EXPECT_FALSE(c.factory->create(m_assets.resourceManager, c.type, absent)) << c.type.getName();
		// An asset of another type is not handed out as this one.
		EXPECT_FALSE(c.factory->create(m_assets.resourceManager, c.type, c.other)) << c.type.getName();

		// Cacheable: one handle per GUID, shared by every bind.
		Ref<resource::IResourceHandle> first = m_assets.resourceManager->bind(c.type, c.guid);
		// The first handle is still held here, so an equal second one means sharing and not a
		// reused address.
		Ref<resource::IResourceHandle> second = m_assets.resourceManager->bind(c.type, c.guid);
		ASSERT_TRUE(first && first->get()) << c.type.getName();
		EXPECT_EQ(first, second) << c.type.getName();
		// Either answer counts as missing: no handle at all, or a handle without an object.
		Ref<resource::IResourceHandle> missing = m_assets.resourceManager->bind(c.type, absent);
		EXPECT_FALSE(missing && missing->get()) << c.type.getName();
	}

	// The reference starts with only a GUID; it is bound and validated before get is used.
	resource::ResourceRef<LevelSceneData> bound(sceneGuid);
	ASSERT_TRUE(m_assets.resourceManager->bind(bound));
	ASSERT_TRUE(bound.validate());
	ASSERT_TRUE(bound.get()->m_levelEntityData);
	EXPECT_EQ(L"Level", bound.get()->m_levelEntityData->getName());
	EXPECT_TRUE(bound.get()->m_cameraEntityData.empty());
	EXPECT_FALSE(bound.get()->m_cameraControllerData);

	// Without a database there is nothing to serve.
	EXPECT_FALSE(Ref<VoxaSetResourceFactory>(new VoxaSetResourceFactory(nullptr))->create(nullptr, VoxaSet::getClassTypeInfo(), voxaSetGuid));
}

TEST(LevelSceneDataTest, OlderVersionIsReportedAndReadWithTheCurrentMembers)
{
	registerGameTypes();
	Bytes bytes;
	// After the type name and version come a null object, an empty list and a null object. Only
	// the version differs from the accepted stream further down.
	bytes.object(1, "game.LevelSceneData", 2).nullObject().count(0).nullObject();
	// Lets the run go on past the failed assertion, so the read can finish and return its object.
	AssertTestMode mode("continue");
	LogCapture errors;
	Ref<LevelSceneData> read = readBinary<LevelSceneData>(bytes.bytes());
	ASSERT_TRUE(read);
	EXPECT_FALSE(read->m_levelEntityData);
	ASSERT_EQ(1u, errors.lines().size());
	// A position of 0 means the line starts with this text; what follows it may vary.
	EXPECT_EQ(0u, errors.lines()[0].find(L"Assertion failed; \"s.getVersion() >= 3\""));

	// The current version reports nothing.
	LogCapture current;
	// Starting again from empty bytes keeps the version 2 object out of the second stream.
	bytes = Bytes();
	bytes.object(1, "game.LevelSceneData", 3).nullObject().count(0).nullObject();
	EXPECT_TRUE(readBinary<LevelSceneData>(bytes.bytes()));
	EXPECT_TRUE(current.lines().empty());
}

TEST(TypeRecordTest, RecordsOfTheGameData)
{
	registerGameTypes();
	const TypeInfo& serializable = ISerializable::getClassTypeInfo();
	const TypeInfo& factory = resource::IResourceFactory::getClassTypeInfo();
	// Each row gives the type, its registered name, parent and version, and whether an instance
	// can be made from the record. The scene's version 3 is the one read without a report above.
	expectTypeRecords({
		{ AchivementInfo::getClassTypeInfo(), L"game.AchivementInfo", &serializable, 0, true },
		{ GameEnvironment::getClassTypeInfo(), L"game.GameEnvironment", &serializable, 0, false },
		{ GameInfo::getClassTypeInfo(), L"game.GameInfo", &serializable, 33, true },
		{ LevelEntityData::getClassTypeInfo(), L"game.LevelEntityData", &world::SpatialEntityData::getClassTypeInfo(), 15, true },
		{ LevelEntityDataResourceFactory::getClassTypeInfo(), L"game.LevelEntityDataResourceFactory", &factory, 0, false },
		{ LevelGroup::getClassTypeInfo(), L"game.LevelGroup", &serializable, 2, true },
		{ LevelInfo::getClassTypeInfo(), L"game.LevelInfo", &serializable, 2, true },
		{ LevelSceneData::getClassTypeInfo(), L"game.LevelSceneData", &serializable, 3, true },
		{ LevelSceneDataResourceFactory::getClassTypeInfo(), L"game.LevelSceneDataResourceFactory", &factory, 0, false },
		{ SaveGameData::getClassTypeInfo(), L"game.SaveGameData", &serializable, 5, true },
		{ StaticGameInfo::getClassTypeInfo(), L"game.StaticGameInfo", &serializable, 0, true },
		{ VoxaSet::getClassTypeInfo(), L"game.VoxaSet", &serializable, 2, true },
		{ VoxaSetResourceFactory::getClassTypeInfo(), L"game.VoxaSetResourceFactory", &factory, 0, false },
	});
	for (const TypeInfo* content : { &GameInfo::getClassTypeInfo(), &SaveGameData::getClassTypeInfo(), &LevelEntityData::getClassTypeInfo() })
		EXPECT_TRUE(content->isEditable()) << content->getName();
	EXPECT_TRUE(isTypeOf(LevelEntityData::getClassTypeInfo(), world::EntityData::getClassTypeInfo()));

	// Made by name, a save game has the values of a new player.
	Ref<SaveGameData> made = checkedCast<SaveGameData>(TypeInfo::createInstanceByName(L"game.SaveGameData"));
	ASSERT_TRUE(made);
	EXPECT_EQ(-1, made->m_currentTheme);
	EXPECT_EQ(-1, made->m_currentGroup);
	EXPECT_EQ(-1, made->m_currentLevel);
	EXPECT_EQ(1.0f, made->m_ambientVolume);
	EXPECT_EQ(1.0f, made->m_soundFxVolume);
	EXPECT_EQ(1.0f, made->m_musicVolume);
	EXPECT_TRUE(made->m_rumbleEnabled);
	EXPECT_TRUE(made->m_score.empty());
	EXPECT_TRUE(made->m_pixelatedBlocks.empty());

	// The environment is never stored: it passes no member and cannot be made by name.
	LogCapture errors;
	EXPECT_FALSE(TypeInfo::createInstanceByName(L"game.GameEnvironment"));
	// Comparing the whole list proves that the refusal logs this one line and nothing else.
	EXPECT_EQ(std::vector<std::wstring>{ L"Unable to instantiate \"game.GameEnvironment\"; type abstract" }, errors.lines());
	EXPECT_EQ(nullptr, TypeInfo::find(L"game.DynamicGameData"));
}

}
