#include <string>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Core/FileSystemTestSupport.h"
#include "Core/System/NativeString.h"
#include "Database/Compact/CompactDatabase.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "Mesh/MeshEntityFactory.h"
#include "Mesh/MeshFactory.h"
#include "Physics/Bullet/PhysicsManagerBullet.h"
#include "Render/Dx9/RenderFixture.h"
#include "Render/Dx9/Win32/ProgramCompilerWin32.h"
#include "Render/Resource/ShaderFactory.h"
#include "Resource/ResourceManager.h"
#include "Scene/Scene.h"
#include "Scene/SceneFactory.h"
#include "Script/Lua/ScriptManagerLua.h"
#include "Script/ScriptContextFactory.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/LevelGroup.h"
#include "Shared/Data/LevelInfo.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/Entity/EntityFactory.h"
#include "Shared/Entity/GameEntity.h"
#include "Shared/Entity/LayerEntity.h"
#include "Shared/Entity/PickupEntity.h"
#include "Shared/Entity/VolumeTriggerEntity.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/GameContext.h"
#include "Shared/Level/LevelBuilder.h"
#include "Shared/Level/LevelEntity.h"
#include "Shared/Level/LevelSceneData.h"
#include "Shared/Level/VoxaSet.h"
#include "Shared/Player/MovementState.h"
#include "Shared/Player/PlayerEntity.h"
#include "Shared/Resources/LevelSceneDataResourceFactory.h"
#include "Shared/Resources/VoxaSetResourceFactory.h"
#include "Sound/Resources/SoundFactory.h"
#include "World/Entity/EntityBuilder.h"
#include "World/Entity/GroupEntity.h"
#include "World/Entity/IEntityManager.h"
#include "World/Entity/WorldEntityFactory.h"
#include "World/PostProcess/PostProcessFactory.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "BuiltContent.h"
#include "Tools/ContentBuilder/ContentGuids.h"
#include "Tools/ContentBuilder/GameContent.h"
#include "Tools/ContentBuilder/LevelContent.h"
#include "Shared/Parameters.h"
#include "Shared/PlayerTestSupport.h"
#include "Framework/Environment.h"
#include "Script/IScriptManager.h"

using namespace korvane;
using namespace game::content;

namespace
{

int32_t countOf(const LevelContent::Level& level, const std::wstring& characters)
{
	int32_t count = 0;
	for (const std::wstring& row : level.rows)
		for (wchar_t c : row)
			count += characters.find(c) != std::wstring::npos ? 1 : 0;
	return count;
}

/*! Each level of the built database loaded as the game's loader does it: the theme's scene and
 * the level's scene bound through the game's factories, the level built with the theme's block
 * set through the entity builder with the game's entity factory on a real device and Bullet,
 * and the level's other entities made into the scene.
 */
class ContentLevelTest : public render::test::RenderFixture
{
protected:
	void SetUp() override
	{
		RenderFixture::SetUp();
		forceLinkType(render::ProgramCompilerWin32::getClassTypeInfo());
		ASSERT_TRUE(game::content::BuiltContent::open(database));
		staticInfo = database->getObjectReadOnly<game::StaticGameInfo>(guids::staticGameInfo());
		ASSERT_TRUE(staticInfo && staticInfo->getGameInfo());

		// The game's script classes, as the state factory registers them, so that scripts see their arguments.
		game::registerGameContextClass(scriptManager);
		game::registerMovementStateClass(scriptManager);
		game::registerGameEntityClass(scriptManager);
		game::registerVoxaEntityClass(scriptManager);
		game::registerPickupEntityClass(scriptManager);
		game::registerPlayerEntityClass(scriptManager);
		game::registerLevelEntityClass(scriptManager);
		world::registerLayerEntityClass(scriptManager);

		ASSERT_TRUE(physicsManager->create(1.0f / 60.0f));
		entityBuilder->addFactory(new world::WorldEntityFactory(database));
		entityBuilder->addFactory(new mesh::MeshEntityFactory(resourceManager));
		entityBuilder->addFactory(new game::EntityFactory(resourceManager, m_renderSystem, nullptr, nullptr, physicsManager, nullptr));
		resourceManager->addFactory(new sound::SoundFactory(database, nullptr));
		resourceManager->addFactory(new render::ShaderFactory(database, m_renderSystem));
		resourceManager->addFactory(new mesh::MeshFactory(database, m_renderSystem));
		resourceManager->addFactory(new world::PostProcessFactory(database));
		resourceManager->addFactory(new scene::SceneFactory(database, m_renderSystem, entityBuilder, 3));
		resourceManager->addFactory(new script::ScriptContextFactory(database, scriptManager));
		resourceManager->addFactory(new game::LevelSceneDataResourceFactory(database));
		resourceManager->addFactory(new game::VoxaSetResourceFactory(database));
	}

	void TearDown() override
	{
		resourceManager->removeAllFactories();
		entityBuilder = nullptr;
		physicsManager->destroy();
		database->close();
		RenderFixture::TearDown();
	}

	Ref<db::Database> database = new db::Database();
	Ref<resource::ResourceManager> resourceManager = new resource::ResourceManager();
	Ref<script::ScriptManagerLua> scriptManager = new script::ScriptManagerLua();
	Ref<physics::PhysicsManagerBullet> physicsManager = new physics::PhysicsManagerBullet();
	Ref<world::EntityBuilder> entityBuilder = new world::EntityBuilder();
	Ref<game::StaticGameInfo> staticInfo;
};

}

TEST_F(ContentLevelTest, EveryLevelBuildsWithEveryBlockPickupTriggerAndTheBall)
{
	const game::GameInfo& info = *staticInfo->getGameInfo();
	ASSERT_EQ(LevelContent::groups().size(), info.m_levelGroups.size());
	int32_t built = 0;
	for (size_t g = 0; g < info.m_levelGroups.size(); ++g)
	{
		const game::LevelGroup& group = *info.m_levelGroups[g];
		ASSERT_EQ(LevelContent::groups()[g].levels.size(), group.m_levelInfos.size());
		for (size_t l = 0; l < group.m_levelInfos.size(); ++l)
		{
			const LevelContent::Level& layout = LevelContent::groups()[g].levels[l];
			const std::string name = core::wideToNative(layout.name);
			SCOPED_TRACE(name);
			test::LogCapture errors;

			// Each theme's blocks build each level; the group's own theme first.
			for (int32_t theme : { int32_t(g % 2), int32_t((g + 1) % 2) })
			{
				resource::ResourceRef<scene::Scene> themeScene(GameContent::themeScene(theme));
				resource::ResourceRef<game::LevelSceneData> sceneData(group.m_levelInfos[l]->m_guid);
				ASSERT_TRUE(resourceManager->bind(themeScene) && themeScene.validate());
				ASSERT_TRUE(resourceManager->bind(sceneData) && sceneData.validate());
				ASSERT_TRUE(sceneData.get()->m_levelEntityData);

				Ref<world::IEntityManager> entityManager = themeScene.get()->getEntityManager();
				Ref<world::GroupEntity> root = checkedCast<world::GroupEntity>(themeScene.get()->getRootEntity());
				ASSERT_TRUE(root);
				entityBuilder->begin(entityManager);
				Ref<game::LevelEntity> level = game::createLevelEntity(sceneData.get()->m_levelEntityData, entityBuilder, resourceManager,
					resource::ResourceRef<game::VoxaSet>(GameContent::themeVoxaSet(theme)));
				RefArray<world::Entity> others;
				for (const world::EntityData* entityData : sceneData.get()->m_cameraEntityData)
				{
					Ref<world::Entity> entity = entityBuilder->create(entityData);
					EXPECT_TRUE(entity);
					if (entity)
						others.push_back(entity);
				}
				entityBuilder->end();
				ASSERT_TRUE(level);

				// Every placed block made, with its pickup, and the ball at its start.
				EXPECT_EQ(LevelContent::countBlocks(layout), level->getVoxaCount());
				RefArray<game::GameEntity> entities;
				level->getGameEntities(entities);
				int32_t blocks = 0, pickups = 0;
				for (game::GameEntity* entity : entities)
				{
					blocks += checkedCast<game::VoxaEntity>(entity) ? 1 : 0;
					pickups += checkedCast<game::PickupEntity>(entity) ? 1 : 0;
				}
				EXPECT_EQ(LevelContent::countBlocks(layout), blocks);
				EXPECT_EQ(countOf(layout, L"fGs"), pickups);
				ASSERT_TRUE(level->getPlayerEntity());
				Transform start;
				ASSERT_TRUE(level->getPlayerEntity()->getSpawnTransform(start));
				EXPECT_FALSE(level->isPlayerOutsideBounds());

				// Bonus triggers sit in an enabled layer, where the game context looks for game entities.
				int32_t triggers = 0;
				for (world::Entity* other : others)
				{
					auto* layer = checkedCast<world::LayerEntity>(other);
					ASSERT_TRUE(layer);
					EXPECT_TRUE(layer->isEnabled());
					for (world::Entity* child : layer->getEntities())
						triggers += checkedCast<game::VolumeTriggerEntity>(child) ? 1 : 0;
				}
				EXPECT_EQ(countOf(layout, L"t"), triggers);

				for (world::Entity* other : others)
					other->destroy();
				level->destroy();
				resourceManager->flush(themeScene.getGuid());
			}
			for (const std::wstring& line : errors.lines())
				ADD_FAILURE() << core::wideToNative(line);
			++built;
		}
	}
	EXPECT_EQ(12, built);
}

namespace
{

//! The game's player rig playing a level of the built database, with the parameters its scripts keep the score in.
struct PlayedLevel
{
	Ref<game::Parameters> parameters = new game::Parameters();
	std::unique_ptr<game::test::PlayerRig> rig;
};

}

/*! Every level laid out as one straight column is won by holding only forward (the Up arrow):
 * the ball rolls over ice, lights glass with a button or a switch, crosses breaking blocks and
 * leaps from a jump block, and never leaves the level. The first level is the end-to-end test's
 * contract: 120 points for its two flowers and the goal. Played in the game's player rig
 * (physics, input, the entities' events and the player step, as the game state runs them) with
 * each level, its block set and its scripts read from the built database.
 */
TEST_F(ContentLevelTest, ColumnLevelsAreWonByHoldingForward)
{
	int32_t global = 0, played = 0;
	for (size_t g = 0; g < LevelContent::groups().size(); ++g)
	{
		for (size_t l = 0; l < LevelContent::groups()[g].levels.size(); ++l, ++global)
		{
			const LevelContent::Level& layout = LevelContent::groups()[g].levels[l];
			bool column = true;
			for (const std::wstring& row : layout.rows)
				column &= row.size() == 1;
			if (!column)
				continue;
			SCOPED_TRACE(core::wideToNative(layout.name));
			++played;

			Ref<game::Parameters> parameters = new game::Parameters();
			game::test::RigDesc desc;
			desc.registerClasses = [](script::IScriptManager* manager) {
				game::registerGameContextClass(manager);
				game::registerVoxaEntityClass(manager);
				game::registerPickupEntityClass(manager);
				game::registerLevelEntityClass(manager);
				world::registerLayerEntityClass(manager);
			};
			const Guid levelGuid = staticInfo->getGameInfo()->m_levelGroups[g]->m_levelInfos[l]->m_guid;
			RefArray<world::LayerEntity> layers;
			desc.buildLevel = [&](game::test::PlayerRig& rig) {
				// The rig's resource manager reads the built database instead of its own.
				resource::IResourceManager* manager = rig.database.resourceManager;
				rig.database.resourceManager->removeAllFactories();
				manager->addFactory(new script::ScriptContextFactory(database, rig.scriptManager));
				manager->addFactory(new render::ShaderFactory(database, m_renderSystem));
				manager->addFactory(new mesh::MeshFactory(database, m_renderSystem));
				manager->addFactory(new sound::SoundFactory(database, nullptr));
				manager->addFactory(new game::VoxaSetResourceFactory(database));
				manager->addFactory(new game::LevelSceneDataResourceFactory(database));
				rig.builder->addFactory(new mesh::MeshEntityFactory(manager));

				resource::ResourceRef<game::LevelSceneData> sceneData(levelGuid);
				ASSERT_TRUE(manager->bind(sceneData) && sceneData.validate());
				rig.builder->begin(nullptr);
				rig.level = game::createLevelEntity(sceneData.get()->m_levelEntityData, rig.builder, manager,
					resource::ResourceRef<game::VoxaSet>(GameContent::themeVoxaSet(int32_t(g % 2))));
				for (const world::EntityData* entityData : sceneData.get()->m_cameraEntityData)
				{
					if (Ref<world::LayerEntity> layer = checkedCast<world::LayerEntity>(rig.builder->create(entityData)))
						layers.push_back(layer);
				}
				rig.builder->end();
				ASSERT_TRUE(rig.level);
				rig.level->getGameEntities(rig.entities);
				for (world::LayerEntity* layer : layers)
					for (world::Entity* child : layer->getEntities())
						if (auto* entity = checkedCast<game::GameEntity>(child))
							rig.entities.push_back(entity);
				rig.player = rig.level->getPlayerEntity();
				ASSERT_TRUE(rig.player);
				rig.entities.push_back(rig.player);
				// A level's context, with the parameters the scripts keep the score in.
				rig.context->destroy();
				rig.context = new game::GameContext(rig.environment, rig.gameEnvironment, parameters, nullptr, rig.rootGroup, rig.level, levelGuid,
					layers);
			};
			test::LogCapture errors;
			game::test::PlayerRig rig(desc);
			ASSERT_TRUE(rig.level && rig.player);

			// As the game state enters the level.
			parameters->set(L"FINISHED", 0);
			rig.level->fireInitEvent(rig.context);
			for (game::GameEntity* entity : RefArray<game::GameEntity>(rig.entities))
				entity->eventInit(rig.context);
			const int32_t flowers = LevelContent::countFlowers(layout);
			EXPECT_EQ(flowers, parameters->get(L"STARS"));

			rig.key(input::DefaultControlType::KeyUP, true);
			for (int32_t step = 0; step < 60 * 30 && parameters->get(L"FINISHED") == 0; ++step)
			{
				rig.step();
				ASSERT_FALSE(rig.level->isPlayerOutsideBounds()) << "the ball left the level at step " << step;
			}
			EXPECT_EQ(1, parameters->get(L"FINISHED"));
			// Ten for each flower, a hundred for the goal (itself a flower), five for each bonus gate.
			EXPECT_EQ(100 + 10 * (flowers - 1) + 5 * countOf(layout, L"t"), parameters->get(L"SCORE"));
			EXPECT_EQ(flowers, parameters->get(L"STARS"));
			if (global == 0)
			{
				EXPECT_EQ(120, parameters->get(L"SCORE"));
			}
			for (const std::wstring& line : errors.lines())
				ADD_FAILURE() << core::wideToNative(line);
			for (world::LayerEntity* layer : layers)
				layer->destroy();
		}
	}
	EXPECT_GE(played, 6);
}
