/*
 * Checks that stored descriptions become live entities. The fixture joins an asset database, a
 * physics manager and an EntityBuilder with two factories, one for box meshes that serve as
 * visuals and the game's own EntityFactory. Its buildStored() stores a description, reads it back
 * and has the builder create the entity, which is kept for TearDown to destroy. Further tests
 * cover refused descriptions, layers that scripts switch on and off, and the small Parameters and
 * EntityRenderer classes.
 */
#include <vector>
#include "Common/LogCapture.h"
#include "Physics/Bullet/PhysicsManagerBullet.h"
#include "Script/IScriptContext.h"
#include "Script/Lua/ScriptManagerLua.h"
#include "Shared/Entity/EntityFactory.h"
#include "Shared/Entity/EntityRenderer.h"
#include "Shared/Entity/LayerEntity.h"
#include "Shared/Entity/LayerEntityData.h"
#include "Shared/Entity/PickupEntity.h"
#include "Shared/Entity/PickupEntityData.h"
#include "Shared/Entity/TrailEntityData.h"
#include "Shared/Entity/VolumeTriggerEntityData.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/Entity/VoxaEntityData.h"
#include "Shared/GameTypes.h"
#include "Shared/Level/LevelEntity.h"
#include "Shared/Level/VoxaSet.h"
#include "Shared/Parameters.h"
#include "Shared/Player/PlayerEntityData.h"
#include "Shared/Resources/VoxaSetResourceFactory.h"
#include "World/Entity/EntityBuilder.h"
#include "World/Entity/EntityUpdate.h"
#include "World/Entity/NullEntityData.h"
#include "LevelTestSupport.h"

namespace game::test
{
namespace
{

class EntityFactoryTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Comes first because the descriptions stored and read back later need their types
		// registered.
		registerGameTypes();
		ASSERT_TRUE(m_assets.valid());
		// Lets the resource manager load the voxa set that the level in the first test refers to
		// by id.
		m_assets.resourceManager->addFactory(new VoxaSetResourceFactory(m_assets.database));
		m_physicsManager = new physics::PhysicsManagerBullet();
		ASSERT_TRUE(m_physicsManager->create(1.0f / 60.0f));
		m_factory = new EntityFactory(m_assets.resourceManager, nullptr, nullptr, nullptr, m_physicsManager, nullptr);
		m_builder = new world::EntityBuilder();
		// Serves the BoxMeshEntityData used as visuals. The game's factory depends on it, since a
		// block whose visual cannot be made is not made either.
		m_builder->addFactory(new BoxMeshFactory());
		m_builder->addFactory(m_factory);
	}

	void TearDown() override
	{
		// Entities go first, while the physics manager behind their bodies is still there; the
		// manager itself is destroyed last.
		for (world::Entity* entity : m_made)
			entity->destroy();
		m_made.clear();
		m_builder = nullptr;
		m_factory = nullptr;
		m_physicsManager->destroy();
	}

	//! The entity built from the description as the database gives it back.
	Ref<world::Entity> buildStored(const std::wstring& path, world::EntityData* description)
	{
		const Guid guid = m_assets.store(path, description);
		Ref<world::EntityData> stored = m_assets.database->getObjectReadOnly<world::EntityData>(guid);
		// An ASSERT cannot be used in a function that returns a value, so the check is an EXPECT
		// followed by an explicit return.
		EXPECT_TRUE(stored) << path.c_str();
		if (!stored)
			return nullptr;
		// Each create() in these tests lies between begin() and end() of its builder.
		m_builder->begin(nullptr);
		Ref<world::Entity> entity = m_builder->create(stored);
		m_builder->end();
		// A failed creation is returned as null but not recorded, so TearDown can call destroy()
		// on each entry without a check.
		if (entity)
			m_made.push_back(entity);
		return entity;
	}

	korvane::test::TestDatabase m_assets;
	Ref<physics::PhysicsManagerBullet> m_physicsManager;
	Ref<EntityFactory> m_factory;
	Ref<world::EntityBuilder> m_builder;
	// Holds the entities in the order they were built; the first test picks the block and the
	// level out by index.
	RefArray<world::Entity> m_made;
};

// Clears the composite flag, which the player's character description below leaves at its default.
Ref<BoxMeshEntityData> box()
{
	Ref<BoxMeshEntityData> data = new BoxMeshEntityData();
	data->composite = false;
	return data;
}

}

TEST_F(EntityFactoryTest, EveryKindIsMadeFromItsStoredDescription)
{
	Ref<VoxaEntityData> voxa = new VoxaEntityData();
	voxa->m_visualEntityDataPretty = box();
	Ref<PickupEntityData> pickup = new PickupEntityData();
	pickup->m_highresStaticEntityData = box();
	Ref<VolumeTriggerEntityData> trigger = new VolumeTriggerEntityData();
	Ref<PlayerEntityData> player = new PlayerEntityData();
	player->m_characterEntityData = new BoxMeshEntityData();
	Ref<LayerEntityData> layer = new LayerEntityData();
	layer->getEntityData().push_back(box());
	Ref<TrailEntityData> trail = new TrailEntityData();
	// The set is stored before the level is made, because the level refers to it by this id.
	const Guid voxaSet = m_assets.store(L"Sets/Blocks", makeVoxaSet(Guid(), Guid(), Guid()));
	Ref<LevelEntityData> level = makeDozenLevel(voxaSet, Guid());

	// One row gives the path to store under, the description and the type name the entity must
	// have. The description pointer is borrowed; the Ref variables above keep the objects alive
	// during the loop.
	struct Case
	{
		const wchar_t* path;
		world::EntityData* description;
		const wchar_t* made;
	};
	// The order of the rows matters: after the loop m_made[0] has to be the block and m_made[6]
	// the level.
	const Case cases[] = {
		{ L"Kinds/Voxa", voxa, L"game.VoxaEntity" },
		{ L"Kinds/Pickup", pickup, L"game.PickupEntity" },
		{ L"Kinds/Trigger", trigger, L"game.VolumeTriggerEntity" },
		{ L"Kinds/Player", player, L"game.PlayerEntity" },
		{ L"Kinds/Layer", layer, L"korvane.world.LayerEntity" },
		{ L"Kinds/Trail", trail, L"game.TrailEntity" },
		{ L"Kinds/Level", level, L"game.LevelEntity" },
	};
	for (const Case& c : cases)
	{
		Ref<world::Entity> entity = buildStored(c.path, c.description);
		// Stops at the first kind that fails, because a missing entry would shift the indices used
		// below.
		ASSERT_TRUE(entity) << c.made;
		EXPECT_EQ(std::wstring(c.made), entity->getTypeInfo().getName());
	}

	// A block has its static body; the level its twelve blocks, two pickups and ball.
	EXPECT_TRUE(checkedCast<VoxaEntity>(m_made[0])->allowedToEnter());
	LevelEntity* built = checkedCast<LevelEntity>(m_made[6]);
	RefArray<GameEntity> entities;
	built->getGameEntities(entities);
	// 12 blocks and 2 pickups make 14. The ball is not in this list and is asked for separately.
	EXPECT_EQ(14u, entities.size());
	EXPECT_TRUE(built->getPlayerEntity());
}

TEST_F(EntityFactoryTest, ServesItsOwnTypesAndRefusesOthers)
{
	// A set makes the comparison independent of the order in which the factory lists its types.
	std::set<std::wstring> names;
	for (const TypeInfo* type : m_factory->getEntityTypes())
		names.insert(type->getName());
	// PlayerEntityData is not listed although the first test builds one: it derives from
	// GameEntityData, and listing the base is enough for the builder to find this factory.
	EXPECT_EQ((std::set<std::wstring>{ L"game.LevelEntityData", L"game.VoxaEntityData", L"game.GameEntityData", L"game.LayerEntityData",
		L"game.TrailEntityData" }), names);

	// Only the game's factory: a description of another kind is refused with the builder's line.
	Ref<world::EntityBuilder> gameOnly = new world::EntityBuilder();
	gameOnly->addFactory(m_factory);
	Ref<world::NullEntityData> foreign = new world::NullEntityData();
	korvane::test::LogCapture errors;
	gameOnly->begin(nullptr);
	EXPECT_FALSE(gameOnly->create(foreign));
	// Asked directly, the factory also returns null but logs nothing, which is why a single line
	// is expected below.
	EXPECT_FALSE(m_factory->createEntity(gameOnly, *foreign));
	gameOnly->end();
	EXPECT_EQ((std::vector<std::wstring>{ L"Unable to find entity factory for \"korvane.world.NullEntityData\"" }), errors.lines());

	// A block whose visual cannot be made is not made.
	Ref<VoxaEntityData> blind = new VoxaEntityData();
	m_builder->begin(nullptr);
	// This description has no m_visualEntityDataPretty; the first test sets one and gets its
	// block.
	EXPECT_FALSE(m_builder->create(blind));
	m_builder->end();
}

TEST_F(EntityFactoryTest, ALayerSkipsWhatCannotBeMadeAndSleepsUntilEnabled)
{
	Ref<LayerEntityData> layerData = new LayerEntityData();
	layerData->setName(L"Decor");
	// The layer is made asleep, so the first update below must not reach its entities.
	layerData->m_enabled = false;
	layerData->getEntityData().push_back(box());
	// Neither factory serves this description. It stands between two good ones to show that the
	// layer goes on after a failure.
	layerData->getEntityData().push_back(new world::NullEntityData());
	layerData->getEntityData().push_back(box());
	korvane::test::LogCapture errors;
	m_builder->begin(nullptr);
	Ref<world::LayerEntity> layer = checkedCast<world::LayerEntity>(m_builder->create(layerData));
	m_builder->end();
	ASSERT_TRUE(layer);
	EXPECT_EQ(L"Decor", layer->getName());
	// Three descriptions went in and two entities came out; the one left out shows up in the log.
	ASSERT_EQ(2u, layer->getEntities().size());
	EXPECT_FALSE(errors.lines().empty());
	BoxMeshEntity* first = checkedCast<BoxMeshEntity>(layer->getEntities()[0]);
	ASSERT_TRUE(first);

	const world::EntityUpdate update(1.0f / 60.0f);
	layer->update(&update);
	// The box mesh counts its updates, and a disabled layer passes none on.
	EXPECT_EQ(0, first->updates);

	Ref<script::ScriptManagerLua> scriptManager = new script::ScriptManagerLua();
	// Scripts reach enable() and disable() through this class, so it is registered before the
	// script below runs.
	world::registerLayerEntityClass(scriptManager);
	Ref<script::IScriptContext> scriptContext = scriptManager->createContext();
	scriptContext->setGlobal(L"layer", script::Any(static_cast<Object*>(layer.ptr())));
	ASSERT_TRUE(scriptContext->executeScript(L"layer:enable()", false, nullptr));
	EXPECT_TRUE(layer->isEnabled());
	layer->update(&update);
	// One update while enabled gives a count of 1. After disable() the count stays there, and the
	// layer still keeps its two entities.
	EXPECT_EQ(1, first->updates);
	ASSERT_TRUE(scriptContext->executeScript(L"layer:disable()", false, nullptr));
	layer->update(&update);
	EXPECT_EQ(1, first->updates);
	EXPECT_EQ(2u, layer->getEntities().size());
	// The context has the layer as a global, so it is let go before the layer is destroyed.
	scriptContext = nullptr;
	// This layer came straight from the builder and is not in m_made, so TearDown would not
	// destroy it.
	layer->destroy();
}

// A missing name and a stored zero read the same, so a caller cannot tell them apart. Setting a
// name again replaces its value: 120 and then -7 reads -7.
TEST(ParametersTest, AMissingNameReadsZero)
{
	Ref<Parameters> parameters = new Parameters();
	EXPECT_EQ(0, parameters->get(L"SCORE"));
	parameters->set(L"SCORE", 120);
	parameters->set(L"SCORE", -7);
	EXPECT_EQ(-7, parameters->get(L"SCORE"));
	EXPECT_EQ(0, parameters->get(L"STARS"));
}

TEST(GameEntityRendererTest, NamesTheGameKinds)
{
	std::set<std::wstring> names;
	for (const TypeInfo* type : Ref<EntityRenderer>(new EntityRenderer())->getEntityTypes())
		names.insert(type->getName());
	// These are entity types, while the factory above lists description types. Comparing whole
	// sets makes an added type fail as well as a dropped one.
	EXPECT_EQ((std::set<std::wstring>{ L"game.LevelEntity", L"game.VoxaEntity", L"game.GameEntity", L"korvane.world.LayerEntity" }), names);
}

}
