/*
 * Writes filled and empty game data objects and reads them back in binary form, in XML form and
 * from a reopened database. Builder functions fill the objects with telling values, and a table of
 * named builders drives the main test, which compares the written output of original and copy
 * instead of single members. Two further tests look at members directly: one at repeated names in
 * placed blocks, one at the defaults of new objects.
 */
#include <functional>
#include "Common/LogCapture.h"
#include "Common/RoundTrip.h"
#include "Common/TestDatabase.h"
#include "Core/Math/Quaternion.h"
#include "Scene/ISceneController.h"
#include "Scene/ISceneControllerData.h"
#include "Shared/Data/AchivementInfo.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Level/LevelEntityData.h"
#include "Shared/Level/LevelSceneData.h"
#include "Shared/Level/VoxaSet.h"
#include "Shared/SharedTestSupport.h"
#include "World/Entity/NullEntityData.h"

namespace game::test
{

//! Stands in for the scripted camera controller's data, which the theater module provides.
class CameraControllerData : public scene::ISceneControllerData
{
	KORVANE_RTTI_CLASS;

public:
	Ref<scene::ISceneController> createController(world::IEntityBuilder*, world::IEntityManager*) const override { return nullptr; }

	bool serialize(ISerializer& s) override { return s >> Member<float>(L"duration", duration); }

	float duration = 0.0f;
};

// The stored data names its type, so this class must be registered for the reader to make the
// object again behind the base reference.
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.shared.CameraControllerData", 0, CameraControllerData, scene::ISceneControllerData)

namespace
{

// The offset goes into two axes with opposite signs: 4 gives (4, 0.5, -4), so swapped axes or
// entries change the output.
Ref<world::NullEntityData> entityData(const std::wstring& name, float x)
{
	Ref<world::NullEntityData> data = new world::NullEntityData();
	data->setName(name);
	data->setTransform(Transform(Vector4(x, 0.5f, -x, 0.0f), Quaternion::identity()));
	return data;
}

Ref<StaticGameInfo> fullDescription()
{
	// The lines below index into the result, so it needs at least two groups, three levels in the
	// first, two themes and five level stats.
	Ref<StaticGameInfo> description = makeDescription({ 3, 2 }, 2, 2, 7);
	GameInfo& info = *description->m_gameInfo;
	info.m_levelGroups[1]->m_musicResources.push_back({ resource::ResourceRef<sound::Sound>(guidOf(40)), resource::ResourceRef<sound::Sound>(guidOf(41)) });
	info.m_levelGroups[0]->m_levelInfos[1]->m_hint = L"\u00DCber die Br\u00FCcke";
	info.m_levelGroups[0]->m_levelInfos[2]->m_twoDmode = true;
	info.m_themes[1].m_voxaSet = guidOf(50);
	info.m_themes[1].m_alternativeSceneGuid = guidOf(51);
	info.m_themes[1].m_ambientSound = guidOf(52);
	Ref<AchivementInfo> achievement = new AchivementInfo();
	achievement->m_idName = L"ACHIEVEMENT_PIXELATE";
	achievement->m_displayName = L"Pixels";
	achievement->m_description = L"Pixelate every block";
	// Above 2147483647, the signed 32-bit limit, so the value survives only if it is handled as
	// unsigned.
	achievement->m_scoreRating = 4000000000u;
	achievement->m_hidden = true;
	info.m_achivementInfo.push_back(achievement);
	info.m_unlockables = { { L"World1", 3 }, { L"Theme2", 7 } };
	info.m_loadingSound = guidOf(60);
	info.m_menuSoundFailLocked = guidOf(61);
	info.m_menuSoundCameraOn = guidOf(62);
	// The turn duration, pixelated start and 2.5D distance differ from their defaults of 0.45,
	// true and 4, so a value written but not read back shows up in the comparison.
	info.m_lockedTurnDuration = 0.5f;
	info.m_beginPixelated = false;
	info.m_pixelateSky = true;
	info.m_playerCameraDistance2_5D = 4.25f;
	info.m_defaultSoundFxVolume = 0.75f;
	info.m_gameStartDelay = -2.5f;
	description->m_levelStats[4] = { -1, 2147483647 };
	return description;
}

Ref<SaveGameData> fullSaveGame()
{
	Ref<SaveGameData> saveGame = new SaveGameData();
	// Each number and switch differs from a new save game's value, so one lost on reading cannot
	// pass as a default. The lists add zero, negative and largest 32-bit values.
	saveGame->m_currentTheme = 3;
	saveGame->m_currentGroup = -4;
	saveGame->m_currentLevel = 9;
	saveGame->m_ambientVolume = 0.25f;
	saveGame->m_soundFxVolume = 0.0f;
	saveGame->m_musicVolume = 0.5f;
	saveGame->m_rumbleEnabled = false;
	saveGame->m_score = { 0, 120, -3, 2147483647 };
	saveGame->m_pixelatedBlocks = { 5, 0, 0, 11 };
	return saveGame;
}

Ref<VoxaSet> fullVoxaSet()
{
	Ref<VoxaSet> voxaSet = new VoxaSet();
	// Positions 1 to 4 are used once each, so an entry read into the wrong list or order changes
	// the output.
	voxaSet->m_voxaEntities.push_back(entityData(L"Normal", 1.0f));
	voxaSet->m_voxaEntities.push_back(entityData(L"Ice", 2.0f));
	voxaSet->m_pickupEntities.push_back(entityData(L"Flower", 3.0f));
	voxaSet->m_playerEntity = entityData(L"Ball", 4.0f);
	return voxaSet;
}

//! Every member of a placed block distinct, the repeated names included.
LevelEntityData::PlacedVoxa placedVoxa(int32_t n)
{
	LevelEntityData::PlacedVoxa voxa;
	// 0.6 and 0.8 make a unit quaternion, as 0.36 + 0.64 = 1, so normalising it would change
	// nothing beyond rounding.
	voxa.m_transform = Transform(Vector4(float(n), 0.0f, 2.0f * float(n), 0.0f), Quaternion(0.0f, 0.6f, 0.0f, 0.8f));
	voxa.m_voxaInstanceId = n;
	voxa.m_voxaSwitchedOn = n % 2 == 1;
	voxa.m_pickupUpInstanceId = n + 1;
	voxa.m_pickupDownInstanceId = -1 - n;
	voxa.m_voxaRotation = 3;
	voxa.m_instanceUpRotation = -1;
	voxa.m_instanceDownRotation = 2;
	// These two members share one XML name and the random numbers below share another, so only
	// unequal values can reveal a mix-up.
	voxa.m_voxaRandomFlip = 1;
	voxa.m_voxaFlip = 4;
	// Sums of powers of two, which float holds exactly, so the tests can compare them with plain
	// equality.
	voxa.m_randomNumbers[0] = 0.125f;
	voxa.m_randomNumbers[1] = 0.5f;
	voxa.m_randomNumbers[2] = 0.875f;
	return voxa;
}

Ref<LevelEntityData> fullLevel()
{
	Ref<LevelEntityData> level = new LevelEntityData();
	level->setName(L"Level 1.4");
	level->m_script = guidOf(70);
	level->m_voxaSet = guidOf(71);
	level->m_playerTransform = Transform(Vector4(1.0f, 2.0f, 3.0f, 0.0f), Quaternion(0.0f, 0.0f, 0.6f, 0.8f));
	for (int32_t n = 0; n < 3; ++n)
		level->m_voxas.push_back(placedVoxa(n));
	level->m_levelPreviewActive = false;
	return level;
}

Ref<LevelSceneData> fullLevelScene()
{
	Ref<LevelSceneData> scene = new LevelSceneData();
	scene->m_levelEntityData = fullLevel();
	scene->m_cameraEntityData.push_back(entityData(L"Camera", 5.0f));
	scene->m_cameraEntityData.push_back(entityData(L"Target", 6.0f));
	Ref<CameraControllerData> controller = new CameraControllerData();
	controller->duration = 7.5f;
	scene->m_cameraControllerData = controller;
	return scene;
}

// Each call of make builds a new object. The table is set up before any test runs, so building
// waits until the types are registered, and a later call gives a fresh object to compare with.
struct Stored
{
	const char* name;
	std::function<Ref<ISerializable>()> make;
};

const Stored StoredObjects[] = {
	{ "StaticGameInfo", [] { return Ref<ISerializable>(fullDescription()); } },
	{ "GameInfo", [] { return Ref<ISerializable>(fullDescription()->m_gameInfo); } },
	{ "LevelGroup", [] { return Ref<ISerializable>(fullDescription()->m_gameInfo->m_levelGroups[1]); } },
	{ "LevelInfo", [] { return Ref<ISerializable>(fullDescription()->m_gameInfo->m_levelGroups[0]->m_levelInfos[1]); } },
	{ "AchivementInfo", [] { return Ref<ISerializable>(fullDescription()->m_gameInfo->m_achivementInfo[0]); } },
	{ "SaveGameData", [] { return Ref<ISerializable>(fullSaveGame()); } },
	{ "VoxaSet", [] { return Ref<ISerializable>(fullVoxaSet()); } },
	{ "LevelEntityData", [] { return Ref<ISerializable>(fullLevel()); } },
	{ "LevelSceneData", [] { return Ref<ISerializable>(fullLevelScene()); } },
	{ "empty SaveGameData", [] { return Ref<ISerializable>(new SaveGameData()); } },
	{ "empty StaticGameInfo", [] { return Ref<ISerializable>(new StaticGameInfo()); } },
	{ "empty LevelSceneData", [] { return Ref<ISerializable>(new LevelSceneData()); } },
};

}

TEST(RoundTripTest, EveryClassReadsBackUnchangedInEveryForm)
{
	registerGameTypes();
	TestDatabase assets;
	ASSERT_TRUE(assets.valid());
	std::vector<Guid> guids;

	// Stays open over all trips and the database work; the last check of the test expects no line
	// in it.
	LogCapture errors;
	for (const Stored& stored : StoredObjects)
	{
		Ref<ISerializable> object = stored.make();
		const std::vector<uint8_t> binary = binaryOf(object);
		// Without this check, two failed writes would compare equal as empty results.
		ASSERT_FALSE(binary.empty()) << stored.name;

		// Read as ISerializable, so the class has to come from the stored type and not from the
		// caller.
		Ref<ISerializable> fromBinary = roundTrip<ISerializable>(object, false);
		ASSERT_TRUE(fromBinary) << stored.name;
		EXPECT_EQ(&object->getTypeInfo(), &fromBinary->getTypeInfo()) << stored.name;
		// The copy is written again and the bytes compared, which covers the serialized members
		// without an equality operator.
		EXPECT_EQ(binary, binaryOf(fromBinary)) << stored.name;

		// The XML form does not keep whether an all-zero GUID was valid, so it is compared as text.
		Ref<ISerializable> fromXml = roundTrip<ISerializable>(object, true);
		ASSERT_TRUE(fromXml) << stored.name;
		EXPECT_EQ(&object->getTypeInfo(), &fromXml->getTypeInfo()) << stored.name;
		EXPECT_EQ(writeXml(object), writeXml(fromXml)) << stored.name;

		// Kept in table order, because the read-back loop uses the same index for both.
		guids.push_back(assets.store(L"Game/" + core::narrowToWide(stored.name), object));
	}

	// Read from the file by a database opened anew, so nothing comes from what was stored in this run.
	const std::wstring fileName = assets.folder.wide("test.compact");
	assets.close();
	Ref<db::Database> database = new db::Database();
	ASSERT_TRUE(database->open(db::ConnectionString(L"provider=korvane.db.CompactDatabase;readOnly=true;fileName=" + fileName)));
	for (size_t i = 0; i < std::size(StoredObjects); ++i)
	{
		Ref<ISerializable> read = database->getObjectReadOnly(guids[i]);
		ASSERT_TRUE(read) << StoredObjects[i].name;
		// The expected bytes come from a newly built object, so the builders must give the same
		// values on each call.
		EXPECT_EQ(binaryOf(StoredObjects[i].make()), binaryOf(read)) << StoredObjects[i].name;
	}
	database->close();
	EXPECT_TRUE(errors.lines().empty());
}

// The binary form has no names; in the XML form the repeated member names are told apart by order.
TEST(RoundTripTest, RepeatedMemberNamesOfPlacedBlocksReadBackByOrder)
{
	registerGameTypes();
	Ref<LevelEntityData> level = fullLevel();
	const std::string text = writeXml(level);
	size_t flips = 0;
	size_t randoms = 0;
	// Only opening tags match, so each member counts once; three blocks give 6 flips and 9 random
	// numbers.
	for (size_t at = text.find("<voxaFlip>"); at != std::string::npos; at = text.find("<voxaFlip>", at + 1))
		++flips;
	for (size_t at = text.find("<randomNumber>"); at != std::string::npos; at = text.find("<randomNumber>", at + 1))
		++randoms;
	EXPECT_EQ(2u * level->m_voxas.size(), flips);
	EXPECT_EQ(3u * level->m_voxas.size(), randoms);

	for (bool xml : { false, true })
	{
		Ref<LevelEntityData> read = roundTrip<LevelEntityData>(level, xml);
		ASSERT_TRUE(read);
		ASSERT_EQ(3u, read->m_voxas.size());
		for (uint32_t n = 0; n < 3; ++n)
		{
			const LevelEntityData::PlacedVoxa& voxa = read->m_voxas[n];
			EXPECT_EQ(int32_t(n), voxa.m_voxaInstanceId);
			EXPECT_EQ(n % 2 == 1, voxa.m_voxaSwitchedOn);
			EXPECT_EQ(-1 - int32_t(n), voxa.m_pickupDownInstanceId);
			// A reader that took the first match by name would give 1 for both flips and 0.125 for
			// all three random numbers.
			EXPECT_EQ(1, voxa.m_voxaRandomFlip) << (xml ? "xml" : "binary");
			EXPECT_EQ(4, voxa.m_voxaFlip) << (xml ? "xml" : "binary");
			EXPECT_EQ(0.125f, voxa.m_randomNumbers[0]) << (xml ? "xml" : "binary");
			EXPECT_EQ(0.5f, voxa.m_randomNumbers[1]) << (xml ? "xml" : "binary");
			EXPECT_EQ(0.875f, voxa.m_randomNumbers[2]) << (xml ? "xml" : "binary");
			EXPECT_EQ(float(n), voxa.m_transform.getTranslation().x);
			EXPECT_EQ(0.6f, voxa.m_transform.getRotation().y);
		}
		EXPECT_EQ(guidOf(70), read->m_script);
		EXPECT_EQ(guidOf(71), read->m_voxaSet.getGuid());
		EXPECT_EQ(3.0f, read->m_playerTransform.getTranslation().z);
		EXPECT_FALSE(read->m_levelPreviewActive);
		EXPECT_EQ(L"Level 1.4", read->getName());
	}
}

TEST(RoundTripTest, NewDescriptionsHoldTheirDefaults)
{
	Ref<LevelEntityData> level = new LevelEntityData();
	// A new level already refers to this voxa set; fullLevel replaces it so that the round trip
	// cannot pass on the default.
	EXPECT_EQ(Guid(L"{586C7B93-5FF7-E348-A551-02A1E6E0C517}"), level->m_voxaSet.getGuid());
	EXPECT_TRUE(level->m_levelPreviewActive);
	EXPECT_TRUE(level->m_voxas.empty());
	EXPECT_EQ(Quaternion::identity().w, level->m_playerTransform.getRotation().w);

	const LevelEntityData::PlacedVoxa voxa;
	EXPECT_EQ(0, voxa.m_voxaInstanceId);
	EXPECT_FALSE(voxa.m_voxaSwitchedOn);
	// -1 and not 0, since 0 is a number a placed block can have, as placedVoxa(0) shows.
	EXPECT_EQ(-1, voxa.m_pickupUpInstanceId);
	EXPECT_EQ(-1, voxa.m_pickupDownInstanceId);

	Ref<GameInfo> info = new GameInfo();
	EXPECT_EQ(0.45f, info->m_lockedTurnDuration);
	EXPECT_TRUE(info->m_beginPixelated);
	EXPECT_EQ(30.0f, info->m_playerCameraPositionTilt);
	EXPECT_EQ(15.0f, info->m_playerCameraViewTilt);
	EXPECT_EQ(4.0f, info->m_playerCameraDistance2_5D);
	EXPECT_EQ(6.0f, info->m_playerCameraSpringTension);

	const Theme theme;
	EXPECT_FALSE(theme.m_sceneGuid.isValid());
	EXPECT_FALSE(theme.m_alternativeSceneGuid.isValid());
	EXPECT_EQ(1.0f, theme.m_defaultAmbientVolume);
}

}
