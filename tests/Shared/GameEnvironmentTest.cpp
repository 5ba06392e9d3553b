/*
 * Checks how a game environment picks a theme for a level and how it raises the player's
 * statistics through an online session. The theme tests build an environment without a session
 * from a generated description and a save game, then ask it for theme indices, scenes, block sets
 * and sounds by level guid. One of them goes on to bind the returned guids through resource
 * factories and a test database. The statistics tests use a fixture that creates a session first,
 * and they depend on frames being run before a raise can count.
 */
#include "Common/TestDatabase.h"
#include "Online/OnlineTestSupport.h"
#include "Scene/Scene.h"
#include "Scene/SceneFactory.h"
#include "Scene/SceneResource.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Level/VoxaSet.h"
#include "Shared/Resources/VoxaSetResourceFactory.h"
#include "Shared/SharedTestSupport.h"
#include "Sound/Sound.h"
#include "World/Entity/EntityBuilder.h"
#include "World/Entity/NullEntityData.h"

namespace game::test
{
namespace
{

//! Two groups of three levels over the given number of themes; the save game has the current theme.
struct Themed
{
	explicit Themed(int32_t themes, int32_t currentTheme)
	{
		description = makeDescription({ 3, 3 }, themes);
		Ref<SaveGameData> saveGame = description->createSaveGame();
		// The theme is chosen before the game data is built from this save game, so the
		// environment sees it from its first query.
		saveGame->m_currentTheme = currentTheme;
		environment = new GameEnvironment(description, new DynamicGameData(saveGame, description), nullptr);
	}

	// Shared with the environment: a test that edits the themes here after construction changes
	// what the environment returns.
	Ref<StaticGameInfo> description;
	Ref<GameEnvironment> environment;
};

}

TEST(GameEnvironmentTest, ThemeOfALevel)
{
	struct Case
	{
		const char* name;
		int32_t themes;
		int32_t currentTheme;
		uint32_t firstGroup;
		uint32_t laterGroup;
	};
	// For levels after the first group the chosen theme is held between 1 and the last index. With
	// 4 themes, -1 and 0 both give 1, 2 stays 2 and 7 becomes 3; with a single theme the upper
	// bound wins and 5 becomes 0. The first group gets theme 0 whatever was chosen.
	const Case cases[] = {
		{ "a new save game", 4, -1, 0, 1 },
		{ "theme 0 chosen", 4, 0, 0, 1 },
		{ "theme 2 chosen", 4, 2, 0, 2 },
		{ "the last theme", 4, 3, 0, 3 },
		{ "past the themes", 4, 7, 0, 3 },
		{ "a single theme", 1, 5, 0, 0 },
	};
	for (const Case& c : cases)
	{
		Themed themed(c.themes, c.currentTheme);
		EXPECT_EQ(c.firstGroup, themed.environment->getThemeIndex(levelGuid(0, 2))) << c.name;
		EXPECT_EQ(c.laterGroup, themed.environment->getThemeIndex(levelGuid(1, 0))) << c.name;
		// A level the description does not know counts as one of the first group.
		EXPECT_EQ(0u, themed.environment->getThemeIndex(guidOf(9999))) << c.name;

		// The volume and scene are asked for another level of the same group than the index was,
		// so the group and not the single level must decide the theme.
		const Theme& theme = themed.description->getGameInfo()->m_themes[c.laterGroup];
		EXPECT_EQ(theme.m_defaultAmbientVolume, themed.environment->getThemeAmbientVolume(levelGuid(1, 1))) << c.name;
		EXPECT_EQ(theme.m_sceneGuid, themed.environment->getThemeScene(levelGuid(1, 1))) << c.name;
	}

	// Without themes there is no theme to give: nothing is indexed, empty values come back.
	Themed none(0, 2);
	EXPECT_EQ(0u, none.environment->getThemeIndex(levelGuid(1, 0)));
	EXPECT_FALSE(none.environment->getThemeScene(levelGuid(1, 0)).isValid());
	EXPECT_FALSE(none.environment->getThemeVoxaSet(levelGuid(1, 0)).getGuid().isValid());
	EXPECT_EQ(1.0f, none.environment->getThemeAmbientVolume(levelGuid(1, 0)));
}

TEST(GameEnvironmentTest, AlternativeScenesTakeTurns)
{
	Themed themed(4, 2);
	std::vector<Theme>& themes = themed.description->m_gameInfo->m_themes;
	themes[2].m_alternativeSceneGuid = guidOf(602);
	const Guid scene = themes[2].m_sceneGuid;
	const Guid alternative = guidOf(602);
	const Guid later = levelGuid(1, 2);

	std::vector<Guid> loads;
	for (int i = 0; i < 4; ++i)
		loads.push_back(themed.environment->getThemeScene(later));
	// The extra parentheses keep the commas of the braced list from splitting the macro's
	// arguments.
	EXPECT_EQ((std::vector<Guid>{ scene, alternative, scene, alternative }), loads);

	// The count is shared: a theme without an alternative in between restarts it on an odd call.
	const Guid first = themes[0].m_sceneGuid;
	// This is the fifth call and gives the main scene. Were the next call also for this level it
	// would give the alternative, but theme 0 comes between, so the main scene is returned twice
	// before the alternative has its turn.
	EXPECT_EQ(scene, themed.environment->getThemeScene(later));
	EXPECT_EQ(first, themed.environment->getThemeScene(levelGuid(0, 0)));
	EXPECT_EQ(scene, themed.environment->getThemeScene(later));
	EXPECT_EQ(alternative, themed.environment->getThemeScene(later));

	// A valid all-zero alternative counts as none.
	themes[2].m_alternativeSceneGuid = Guid(L"{00000000-0000-0000-0000-000000000000}");
	ASSERT_TRUE(themes[2].m_alternativeSceneGuid.isValid());
	// More than one call is needed, since a single one could fall on the main scene's turn and
	// prove nothing.
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(scene, themed.environment->getThemeScene(later));
}

TEST(GameEnvironmentTest, ThemeResourcesAreCopies)
{
	Themed themed(3, 2);
	Theme& theme = themed.description->m_gameInfo->m_themes[2];
	theme.m_voxaSet = guidOf(800);
	theme.m_ambientSound = guidOf(801);
	EXPECT_EQ(guidOf(800), themed.environment->getThemeVoxaSet(levelGuid(1, 0)).getGuid());
	EXPECT_EQ(guidOf(801), themed.environment->getThemeAmbientSound(levelGuid(1, 0)).getGuid());
	EXPECT_FALSE(themed.environment->getThemeVoxaSet(levelGuid(0, 0)).getGuid().isValid());

	resource::ResourceRef<VoxaSet> copy = themed.environment->getThemeVoxaSet(levelGuid(1, 0));
	// Assigning to the returned reference must leave the theme's own guid at 800.
	copy = guidOf(900);
	EXPECT_EQ(guidOf(800), theme.m_voxaSet.getGuid());
}

// The theme's scene and block set come from a compact database through the resource factories.
TEST(GameEnvironmentTest, ThemeSceneAndBlockSetBindFromTheDatabase)
{
	registerGameTypes();
	TestDatabase assets;
	ASSERT_TRUE(assets.valid());
	Themed themed(3, 2);
	std::vector<Theme>& themes = themed.description->m_gameInfo->m_themes;

	// One resource is stored under four guids, so the scenes differ only by guid. The block sets
	// each hold a block named after their theme, which lets the loop below tell from the bound
	// content which set was loaded.
	Ref<scene::SceneResource> sceneResource = new scene::SceneResource();
	Ref<world::NullEntityData> camera = new world::NullEntityData();
	camera->setName(L"Camera");
	sceneResource->setEntityData(camera);
	for (int32_t t = 0; t < 3; ++t)
	{
		Ref<VoxaSet> voxaSet = new VoxaSet();
		Ref<world::NullEntityData> block = new world::NullEntityData();
		block->setName(L"Block of theme " + core::toString(t));
		voxaSet->m_voxaEntities.push_back(block);
		themes[size_t(t)].m_voxaSet = assets.store(L"Themes/VoxaSet" + core::toString(t), voxaSet);
		themes[size_t(t)].m_sceneGuid = assets.store(L"Themes/Scene" + core::toString(t), sceneResource);
	}
	themes[2].m_alternativeSceneGuid = assets.store(L"Themes/Scene2b", sceneResource);

	Ref<world::EntityBuilder> builder = new world::EntityBuilder();
	assets.resourceManager->addFactory(new VoxaSetResourceFactory(assets.database));
	assets.resourceManager->addFactory(new scene::SceneFactory(assets.database, nullptr, builder, 3));

	struct Case
	{
		Guid level;
		int32_t theme;
		Guid scene;
	};
	// The order of the cases matters, because scenes take turns across calls. The first case uses
	// up the main scene's turn on theme 0, so the second gets the alternative of theme 2 and the
	// third its main scene.
	const Case cases[] = {
		{ levelGuid(0, 1), 0, themes[0].m_sceneGuid },
		{ levelGuid(1, 1), 2, themes[2].m_alternativeSceneGuid },
		{ levelGuid(1, 2), 2, themes[2].m_sceneGuid },
	};
	for (const Case& c : cases)
	{
		resource::ResourceRef<VoxaSet> voxaSet = themed.environment->getThemeVoxaSet(c.level);
		ASSERT_TRUE(assets.resourceManager->bind(voxaSet));
		ASSERT_TRUE(voxaSet.validate());
		ASSERT_TRUE(voxaSet.get()->getVoxaEntity(0));
		EXPECT_EQ(L"Block of theme " + core::toString(c.theme), voxaSet.get()->getVoxaEntity(0)->getName());

		// Asked once per case and kept, as a second call would move the turn on and give later
		// cases the wrong scene.
		const Guid sceneGuid = themed.environment->getThemeScene(c.level);
		EXPECT_EQ(c.scene, sceneGuid);
		resource::ResourceRef<scene::Scene> scene(sceneGuid);
		ASSERT_TRUE(assets.resourceManager->bind(scene));
		EXPECT_TRUE(scene.validate());
	}
	assets.close();
}

namespace
{

class StatisticsTest : public korvane::test::OnlineTest
{
protected:
	void SetUp() override
	{
		OnlineTest::SetUp();
		for (const char* stat : { "stat_1", "stat_2", "stat_3", "stat_5", "stat_6" })
			steam::defineStat(stat, 10.0f);
		// A fatal failure here leaves SetUp at once and the test body is skipped, but TearDown
		// still runs, with both references still null.
		ASSERT_TRUE(m_manager->create());
		m_session = createSession();
		Ref<StaticGameInfo> description = makeDescription({ 10 });
		m_environment = new GameEnvironment(description, new DynamicGameData(description->createSaveGame(), description), m_session);
	}

	void TearDown() override
	{
		// Both references are dropped before the base class tears down what the session was
		// created from.
		m_environment = nullptr;
		m_session = nullptr;
		OnlineTest::TearDown();
	}

	void raiseAll()
	{
		m_environment->increaseStatJumps();
		m_environment->increaseStatRolls();
		// The amount differs from the step of 1 that the other four make, so this statistic can be
		// recognised in the results: 10 becomes 12.5, not 11.
		m_environment->addLevelCompletionStat(2.5f);
		m_environment->increaseStatFireStart();
		m_environment->increaseStatBlocksBroken();
	}

	std::vector<float> values()
	{
		std::vector<float> read;
		for (const wchar_t* stat : { L"stat_1", L"stat_2", L"stat_3", L"stat_5", L"stat_6" })
		{
			// No test expects -1, so a read that leaves the value untouched cannot pass for a real
			// one. A failed read still adds an entry, which keeps the positions fixed: index 2 is
			// stat_3.
			float value = -1.0f;
			EXPECT_TRUE(m_session->getStatValue(stat, value));
			read.push_back(value);
		}
		return read;
	}

	Ref<online::ISession> m_session;
	Ref<GameEnvironment> m_environment;
};

}

TEST_F(StatisticsTest, EachOperationRaisesItsStatistic)
{
	// The statistics arrive during this frame; raises made before it would be lost.
	frames(1);
	raiseAll();
	EXPECT_EQ((std::vector<float>{ 11.0f, 11.0f, 12.5f, 11.0f, 11.0f }), values());
	m_environment->addLevelCompletionStat(0.0f);
	EXPECT_EQ(12.5f, values()[2]);

	// The session stores them on the platform by itself.
	frames(2);
	EXPECT_NE(std::string::npos, account().find("stat\tstat_3\t12.5\n"));
	EXPECT_NE(std::string::npos, account().find("stat\tstat_6\t11\n"));
}

TEST_F(StatisticsTest, RaisesBeforeTheStatisticsArriveAreLost)
{
	LogCapture errors;
	raiseAll();
	frames(1);
	EXPECT_EQ((std::vector<float>{ 10.0f, 10.0f, 10.0f, 10.0f, 10.0f }), values());
	// More frames are run to show that the early raises are dropped for good and not applied late.
	frames(2);
	EXPECT_EQ((std::vector<float>{ 10.0f, 10.0f, 10.0f, 10.0f, 10.0f }), values());
	EXPECT_TRUE(errors.lines().empty());

	// Without a session nothing happens at all.
	Ref<GameEnvironment> alone = new GameEnvironment(nullptr, nullptr, nullptr);
	alone->increaseStatJumps();
	alone->addLevelCompletionStat(1.0f);
	EXPECT_EQ(0u, alone->getThemeIndex(levelGuid(0, 0)));
	EXPECT_FALSE(alone->getThemeScene(levelGuid(0, 0)).isValid());
}

}
