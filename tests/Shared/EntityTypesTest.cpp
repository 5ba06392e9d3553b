/*
 * Checks the type records of the game's entities, controllers and descriptions, and the stored
 * form of the resource tables. The first test compares each registered type with its expected
 * name, base and version, then makes types by name. The second sends a GameEntityResources through
 * both storage forms and derives the older XML versions from the current text. Both call
 * registerGameTypes() before anything else, since making and reading objects by name depends on
 * it.
 */
#include "Common/RoundTrip.h"
#include "Common/TypeRecords.h"
#include "Shared/Entity/GameEntity.h"
#include "Shared/Entity/GameEntityData.h"
#include "Shared/Entity/GameEntityResources.h"
#include "Shared/Entity/TrailEntity.h"
#include "Shared/Entity/TrailEntityData.h"
#include "Shared/Entity/TrailEntityRenderer.h"
#include "Shared/Entity/TransientEntity.h"
#include "Shared/Entity/TransientEntityRenderer.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/GameContext.h"
#include "Shared/GameTypes.h"
#include "Shared/Input/InputState.h"
#include "Shared/Player/MoveController.h"
#include "Shared/Player/MoveControllerPhysics.h"
#include "Shared/Player/MoveControllerReplay.h"
#include "Shared/Player/MovementState.h"
#include "Shared/Player/MovementStateStorage.h"
#include "Shared/Player/PlayerEntity.h"
#include "Shared/Player/PlayerEntityData.h"
#include "World/IEntityRenderer.h"
#include "PlayerTestSupport.h"

namespace game::test
{

using namespace korvane;

TEST(EntityTypesTest, TypeRecordsOfTheEntitiesAndTheBall)
{
	registerGameTypes();
	const TypeInfo& object = Object::getClassTypeInfo();
	const TypeInfo& spatial = world::SpatialEntity::getClassTypeInfo();
	const TypeInfo& renderer = world::IEntityRenderer::getClassTypeInfo();
	// A row holds the type, its registered name, its base, its version and whether it can be made
	// by name. GameEntityData has false in the last column and PlayerEntityData true, which
	// matches the two createInstanceByName() checks below. Raising a version in the code means
	// changing its row here.
	korvane::test::expectTypeRecords({
		{ GameContext::getClassTypeInfo(), L"game.GameContext", &object, 0, false },
		{ GameEntity::getClassTypeInfo(), L"game.GameEntity", &spatial, 0, false },
		{ GameEntityData::getClassTypeInfo(), L"game.GameEntityData", &world::SpatialEntityData::getClassTypeInfo(), 0, false },
		{ GameEntityResources::getClassTypeInfo(), L"game.GameEntityResources", &ISerializable::getClassTypeInfo(), 2, true },
		{ InputState::getClassTypeInfo(), L"game.InputState", &object, 0, false },
		{ MoveController::getClassTypeInfo(), L"game.MoveController", &object, 0, false },
		{ MoveControllerPhysics::getClassTypeInfo(), L"game.MoveControllerPhysics", &object, 0, false },
		{ MoveControllerReplay::getClassTypeInfo(), L"game.MoveControllerReplay", &object, 0, false },
		{ MovementState::getClassTypeInfo(), L"game.MovementState", &object, 0, false },
		{ MovementStateStorage::getClassTypeInfo(), L"game.MovementStateStorage", &object, 0, false },
		{ PlayerEntity::getClassTypeInfo(), L"game.PlayerEntity", &GameEntity::getClassTypeInfo(), 0, false },
		{ PlayerEntityData::getClassTypeInfo(), L"game.PlayerEntityData", &GameEntityData::getClassTypeInfo(), 4, true },
		{ TrailEntity::getClassTypeInfo(), L"game.TrailEntity", &world::Entity::getClassTypeInfo(), 0, false },
		{ TrailEntityData::getClassTypeInfo(), L"game.TrailEntityData", &world::EntityData::getClassTypeInfo(), 0, true },
		{ TrailEntityRenderer::getClassTypeInfo(), L"game.TrailEntityRenderer", &renderer, 0, false },
		{ TransientEntity::getClassTypeInfo(), L"game.TransientEntity", &spatial, 0, false },
		{ TransientEntityRenderer::getClassTypeInfo(), L"game.TransientEntityRenderer", &renderer, 0, false },
		{ VoxaEntity::getClassTypeInfo(), L"game.VoxaEntity", &GameEntity::getClassTypeInfo(), 0, false },
	});
	// These are the three types with true in the last column above; they are the ones that get
	// stored, and they must be editable too.
	for (const TypeInfo* stored : { &GameEntityResources::getClassTypeInfo(), &PlayerEntityData::getClassTypeInfo(), &TrailEntityData::getClassTypeInfo() })
		EXPECT_TRUE(stored->isEditable()) << stored->getName();

	// The ball's description is a game entity description and so a spatial and a plain one.
	for (const TypeInfo* base : { &GameEntityData::getClassTypeInfo(), &world::SpatialEntityData::getClassTypeInfo(), &world::EntityData::getClassTypeInfo() })
		EXPECT_TRUE(isTypeOf(PlayerEntityData::getClassTypeInfo(), *base)) << base->getName();
	// Never stored by itself, the common description cannot be made by name.
	EXPECT_FALSE(TypeInfo::createInstanceByName(L"game.GameEntityData"));
	// Here the name leads to an object of exactly the described type, so a changed registered name
	// would fail this check.
	EXPECT_TRUE(checkedCast<PlayerEntityData>(TypeInfo::createInstanceByName(L"game.PlayerEntityData")));
}

TEST(EntityTypesTest, ResourceTablesOfEveryStoredVersion)
{
	registerGameTypes();
	// Each table maps a name to an asset id. The ids belong to no stored asset, which is enough
	// here because reading and writing deal with the id alone.
	Ref<GameEntityResources> tables = new GameEntityResources();
	// The two sound names share a beginning on purpose: further down the longer one is renamed to
	// the shorter to get a duplicate.
	tables->m_sounds[L"Ball_Roll"] = resource::ResourceRef<sound::Sound>(Guid(L"{41111111-2222-3333-4444-555555555555}"));
	tables->m_sounds[L"Ball_Roll_Ice"] = resource::ResourceRef<sound::Sound>(Guid(L"{42111111-2222-3333-4444-555555555555}"));
	tables->m_effects[L"Transport"] = resource::ResourceRef<spray::Effect>(Guid(L"{43111111-2222-3333-4444-555555555555}"));
	tables->m_rumbles[L"Hit"] = resource::ResourceRef<input::RumbleEffect>(Guid(L"{44111111-2222-3333-4444-555555555555}"));
	// Once for each storage form, with the same expectations for both.
	for (bool xml : { false, true })
	{
		Ref<GameEntityResources> read = korvane::test::roundTrip<GameEntityResources>(tables, xml);
		ASSERT_TRUE(read) << xml;
		ASSERT_EQ(2u, read->m_sounds.size());
		// The ids differ in their first digits, so an entry that ended up under the wrong name or
		// in the wrong table would be noticed.
		EXPECT_EQ(Guid(L"{42111111-2222-3333-4444-555555555555}"), read->m_sounds[L"Ball_Roll_Ice"].getGuid());
		ASSERT_EQ(1u, read->m_effects.size());
		EXPECT_EQ(Guid(L"{43111111-2222-3333-4444-555555555555}"), read->m_effects[L"Transport"].getGuid());
		EXPECT_EQ(Guid(L"{44111111-2222-3333-4444-555555555555}"), read->m_rumbles[L"Hit"].getGuid());
	}

	// Version 1 has no rumbles; version 0 has its sounds under "resources" and nothing else.
	const std::string text = korvane::test::writeXml(tables);
	// The rumble element is removed and the version lowered together; a version 2 text would still
	// be expected to carry rumbles.
	const std::string version1 = replaceAll(withoutElement(text, "rumbleResources"), "version=\"2\"", "version=\"1\"");
	// Built on the version 1 text, so the rumbles are already gone and the version to replace is
	// 1. Renaming "soundResources" changes the opening and the closing tag alike.
	const std::string version0 = replaceAll(replaceAll(withoutElement(version1, "effectResources"), "version=\"1\"", "version=\"0\""), "soundResources", "resources");
	Ref<GameEntityResources> read1 = korvane::test::readXml<GameEntityResources>(version1);
	ASSERT_TRUE(read1);
	EXPECT_EQ(2u, read1->m_sounds.size());
	EXPECT_EQ(1u, read1->m_effects.size());
	// A table that the older version lacks stays empty, and the read still succeeds.
	EXPECT_TRUE(read1->m_rumbles.empty());
	Ref<GameEntityResources> read0 = korvane::test::readXml<GameEntityResources>(version0);
	ASSERT_TRUE(read0);
	EXPECT_EQ(2u, read0->m_sounds.size());
	// Only the sounds survive from version 0, both of them, now under their current member.
	EXPECT_TRUE(read0->m_effects.empty());

	// An item named like an earlier one replaces it.
	const std::string twice = replaceAll(text, "Ball_Roll_Ice", "Ball_Roll");
	Ref<GameEntityResources> readTwice = korvane::test::readXml<GameEntityResources>(twice);
	ASSERT_TRUE(readTwice);
	ASSERT_EQ(1u, readTwice->m_sounds.size());
	// The item that used to be "Ball_Roll_Ice" comes second in the text, so its id, beginning with
	// 42, is the one that remains.
	EXPECT_EQ(Guid(L"{42111111-2222-3333-4444-555555555555}"), readTwice->m_sounds[L"Ball_Roll"].getGuid());

	// A name whose asset is missing finds nothing.
	EXPECT_FALSE(tables->findSound(L"Ball_Roll").get());
	// The tables were never bound, so the name is found but there is no effect behind it. The
	// caller sees a null from get() and has to check for it.
	EXPECT_FALSE(tables->findEffect(L"Transport").get());
	// This name is not in the table at all, and the result is the same null.
	EXPECT_FALSE(tables->findRumble(L"Nothing").get());
}

}
