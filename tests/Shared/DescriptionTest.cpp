/*
 * Checks the game description: numbering and finding levels, looking up unlock requirements and
 * statistics, making a new save game, and reading older stored versions. The lookup tests work on
 * descriptions built in memory. The version tests feed hand-written bytes or XML files through the
 * readers and check members that follow the changed ones, since a wrongly handled member would
 * shift the rest of a binary stream. The last test covers the rule tying lookups and storage
 * together: the number of statistics records must equal the number of levels.
 */
#include <fstream>
#include <iterator>
#include "Common/LogCapture.h"
#include "Common/RoundTrip.h"
#include "Shared/Data/AchivementInfo.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Level/VoxaSet.h"
#include "Shared/SharedTestSupport.h"
#include "TestDataFolder.h"

namespace game::test
{
namespace
{

// Opens in binary mode so that the content arrives without newline translation. A missing file is
// reported here and gives an empty string; the check does not stop the test, as a fatal one cannot
// be used in a function that returns a value.
std::string dataFile(const std::string& name)
{
	std::ifstream file(std::string(KORVANE_TEST_DATA) + "/" + name, std::ios::binary);
	EXPECT_TRUE(file.good()) << name;
	return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}

TEST(DescriptionTest, GlobalLevelNumbersCountTheGroupsBefore)
{
	Ref<StaticGameInfo> description = makeDescription({ 10, 10, 10 });
	// A null group counts as a group without levels.
	description->m_gameInfo->m_levelGroups.push_back(nullptr);
	// The groups are now three of ten levels, a null one at index 3 and an empty one at index 4.
	description->m_gameInfo->m_levelGroups.push_back(new LevelGroup());

	struct Case
	{
		int32_t group;
		int32_t level;
		int32_t expected;
	};
	// A global number is the sum of the level counts of the earlier groups plus the level: group
	// 2, level 3 gives 10 + 10 + 3 = 23. Group 4, level 2 gives 30 + 0 + 2 = 32, so the level is
	// not checked against its group's size. Groups outside 0 to 4 give 0, which is also the number
	// of the very first level.
	const Case cases[] = {
		{ 0, 0, 0 },
		{ 0, 7, 7 },
		{ 1, 0, 10 },
		{ 2, 3, 23 },
		{ 4, 2, 32 },
		{ 5, 0, 0 },
		{ -1, 3, 0 },
		{ 6, 3, 0 }
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.expected, description->getLevelIndex(c.group, c.level)) << c.group << "." << c.level;

	EXPECT_EQ(30, description->getLevelCount());
	// With no game info set there are no groups to count, and both calls must cope with that and
	// return 0.
	Ref<StaticGameInfo> empty = new StaticGameInfo();
	EXPECT_EQ(0, empty->getLevelIndex(0, 4));
	EXPECT_EQ(0, empty->getLevelCount());
}

TEST(DescriptionTest, FindLevelTakesTheFirstMatchInGroupAndLevelOrder)
{
	Ref<StaticGameInfo> description = makeDescription({ 3, 4, 2 });
	// A value that no real index can have, so the checks at the end can show whether a failed
	// search wrote to its outputs.
	int32_t group = -7;
	int32_t level = -7;
	ASSERT_TRUE(description->findLevel(levelGuid(1, 2), group, level));
	EXPECT_EQ(1, group);
	EXPECT_EQ(2, level);

	// Two levels share a GUID: the earlier group wins, then the earlier level.
	description->m_gameInfo->m_levelGroups[2]->m_levelInfos[0]->m_guid = levelGuid(1, 3);
	description->m_gameInfo->m_levelGroups[1]->m_levelInfos[1]->m_guid = levelGuid(1, 3);
	// Group 1, level 3 still has this GUID as well, so the search must stop at level 1 of that
	// group, before reaching it or group 2.
	ASSERT_TRUE(description->findLevel(levelGuid(1, 3), group, level));
	EXPECT_EQ(1, group);
	EXPECT_EQ(1, level);

	group = -7;
	level = -7;
	// Three ways to miss: an unknown GUID, a default one, and a description without game info.
	// Each returns false and leaves both outputs at -7.
	EXPECT_FALSE(description->findLevel(guidOf(9999), group, level));
	EXPECT_FALSE(description->findLevel(Guid(), group, level));
	EXPECT_FALSE(Ref<StaticGameInfo>(new StaticGameInfo())->findLevel(levelGuid(0, 0), group, level));
	EXPECT_EQ(-7, group);
	EXPECT_EQ(-7, level);
}

TEST(DescriptionTest, UnlockRequirementsAreFoundByExactName)
{
	Ref<StaticGameInfo> description = makeDescription({ 10, 10 });
	// Nothing is listed yet, so the answer is 0, the same as for a name that needs no flowers.
	EXPECT_EQ(0, description->getUnlockRequirement(L"World1"));
	// World1 is listed twice and the first entry wins, giving 3 and not 99. World10 has to stay
	// distinct from its prefix World1, and the lookup is case-sensitive.
	description->m_gameInfo->m_unlockables = { { L"World1", 3 }, { L"Theme2", 8 }, { L"World1", 99 }, { L"World10", 40 } };

	const std::pair<const wchar_t*, int32_t> cases[] = {
		{ L"World1", 3 },
		{ L"Theme2", 8 },
		{ L"World10", 40 },
		{ L"World11", 0 },
		{ L"world1", 0 },
		{ L"", 0 }
	};
	for (const auto& [name, flowers] : cases)
		EXPECT_EQ(flowers, description->getUnlockRequirement(name)) << name;
}

TEST(DescriptionTest, LevelStatisticsAreCopiedAndBounded)
{
	Ref<StaticGameInfo> description = makeDescription({ 2 });
	description->m_levelStats[1] = { 4, 17 };
	EXPECT_EQ(4, description->getLevelStat(1).m_flowers);
	EXPECT_EQ(17, description->getLevelStat(1).m_pixels);
	// Two levels have the indices 0 and 1, so 2 is just past the end; it and negative indices give
	// a zeroed record instead of reading outside the list.
	EXPECT_EQ(0, description->getLevelStat(2).m_flowers);
	EXPECT_EQ(0, description->getLevelStat(-1).m_pixels);
}

TEST(DescriptionTest, NewSaveGameTakesTheDescriptionsDefaults)
{
	// Ten groups of ten levels give the 100 entries that the save game's lists are compared with
	// below.
	Ref<StaticGameInfo> description = makeDescription({ 10, 10, 10, 10, 10, 10, 10, 10, 10, 10 });
	ASSERT_EQ(100u, description->m_levelStats.size());
	// Three different values, so that mixing up two volumes would show; they are exact in binary,
	// which makes the equality checks below sound.
	description->m_gameInfo->m_defaultAmbientVolume = 0.25f;
	description->m_gameInfo->m_defaultSoundFxVolume = 0.5f;
	description->m_gameInfo->m_defaultMusicVolume = 0.75f;

	Ref<SaveGameData> saveGame = description->createSaveGame();
	ASSERT_TRUE(saveGame);
	// A new save game points at no theme, group or level yet; -1 is used because 0 is a valid
	// index.
	EXPECT_EQ(-1, saveGame->m_currentTheme);
	EXPECT_EQ(-1, saveGame->m_currentGroup);
	EXPECT_EQ(-1, saveGame->m_currentLevel);
	EXPECT_EQ(0.25f, saveGame->m_ambientVolume);
	EXPECT_EQ(0.5f, saveGame->m_soundFxVolume);
	EXPECT_EQ(0.75f, saveGame->m_musicVolume);
	EXPECT_TRUE(saveGame->m_rumbleEnabled);
	// One zeroed entry per level across the groups, so a global level number can index the list
	// directly.
	EXPECT_EQ(std::vector<int32_t>(100, 0), saveGame->m_score);
	EXPECT_EQ(std::vector<int32_t>(100, 0), saveGame->m_pixelatedBlocks);
}

// Versions below 30 have themes without the alternative scene; below 32 the description carries
// "musicResources" between the last sound and the tuning values.
TEST(DescriptionTest, OlderGameInfoVersionsReadWithTheirMembers)
{
	registerGameTypes();
	struct Case
	{
		int32_t version;
		bool alternativeScene;
		bool music;
	};
	// The cases sit on both sides of each change: the alternative scene appears from 30 on, the
	// music is gone from 32 on, and versions 30 and 31 have both.
	const Case cases[] = { { 29, false, true }, { 30, true, true }, { 31, true, true }, { 32, true, false }, { 33, true, false } };
	for (const Case& c : cases)
	{
		// The members are written in the order the reader takes them. No names are stored between
		// them, so leaving out or adding one would misplace what follows.
		Bytes bytes;
		bytes.object(1, "game.GameInfo", c.version);
		bytes.count(0);	// levelGroups
		bytes.count(1);	// Themes
		bytes.guid(guidOf(77)).guid(guidOf(500));
		if (c.alternativeScene)
			bytes.guid(guidOf(501));
		bytes.guid(Guid()).f32(0.5f);
		bytes.count(0);	// AchivementInfo
		bytes.count(1).text("World2").i32(12);	// Unlockables
		// Twelve sound GUIDs in a row, of which only the last is set; finding it in
		// m_menuSoundCameraOn shows that the reader took all twelve.
		for (int i = 0; i < 12; ++i)
			bytes.guid(i == 11 ? guidOf(611) : Guid());
		// The count is of pairs, so 2 is followed by four GUIDs.
		if (c.music)
			bytes.count(2).guid(guidOf(700)).guid(guidOf(701)).guid(Guid()).guid(guidOf(703));
		bytes.f32(0.5f).flag(false).f32(2.0f).flag(true);
		// Eleven values in a row. The checks pick the first (31), sixth (6.5), seventh (0.75),
		// ninth (0.25) and last (2.5), so a shift by one place would be noticed.
		for (float value : { 31.0f, 16.0f, 3.5f, 4.5f, 5.0f, 6.5f, 0.75f, 0.5f, 0.25f, 1.5f, 2.5f })
			bytes.f32(value);

		Ref<GameInfo> read = readBinary<GameInfo>(bytes.bytes());
		ASSERT_TRUE(read) << c.version;
		ASSERT_EQ(1u, read->m_themes.size());
		EXPECT_EQ(guidOf(77), read->m_themes[0].m_voxaSet.getGuid());
		EXPECT_EQ(guidOf(500), read->m_themes[0].m_sceneGuid);
		EXPECT_EQ(c.alternativeScene, read->m_themes[0].m_alternativeSceneGuid.isValid()) << c.version;
		if (c.alternativeScene)
		{
			EXPECT_EQ(guidOf(501), read->m_themes[0].m_alternativeSceneGuid);
		}
		EXPECT_EQ(0.5f, read->m_themes[0].m_defaultAmbientVolume);
		ASSERT_EQ(1u, read->m_unlockables.size());
		EXPECT_EQ(L"World2", read->m_unlockables[0].m_name);
		EXPECT_EQ(12, read->m_unlockables[0].m_flowers);
		EXPECT_EQ(guidOf(611), read->m_menuSoundCameraOn.getGuid());
		EXPECT_EQ(0.5f, read->m_lockedTurnDuration) << c.version;
		EXPECT_FALSE(read->m_beginPixelated);
		EXPECT_EQ(2.0f, read->m_pixelateDistance);
		EXPECT_TRUE(read->m_pixelateSky);
		EXPECT_EQ(31.0f, read->m_playerCameraPositionTilt);
		EXPECT_EQ(6.5f, read->m_playerCameraSpringTension);
		EXPECT_EQ(0.75f, read->m_defaultMusicVolume);
		EXPECT_EQ(0.25f, read->m_defaultSoundFxVolume);
		// The last member of the stream; it reads correctly only if the optional members before it
		// were consumed in full.
		EXPECT_EQ(2.5f, read->m_gameStartDelay) << c.version;

		// Written descriptions are of the current version and carry no music of their own.
		const std::string text = writeXml(read);
		EXPECT_EQ(std::string::npos, text.find("musicResources")) << c.version;
		EXPECT_NE(std::string::npos, text.find("version=\"33\"")) << c.version;
	}
}

TEST(DescriptionTest, OlderXmlDescriptionsReadWithTheirMembers)
{
	registerGameTypes();
	struct Case
	{
		const char* file;
		bool alternativeScene;
	};
	// Both versions still carry the music, so the two files differ in the expected outcome only by
	// the alternative scene.
	for (const Case& c : { Case{ "GameInfoVersion29.xml", false }, Case{ "GameInfoVersion31.xml", true } })
	{
		Ref<StaticGameInfo> read = readXml<StaticGameInfo>(dataFile(c.file));
		ASSERT_TRUE(read) << c.file;
		const GameInfo* info = read->getGameInfo();
		ASSERT_TRUE(info) << c.file;
		ASSERT_EQ(2u, info->m_levelGroups.size());

		// The first group is of version 1: its unlock count is dropped and it has no music.
		const LevelGroup* first = info->m_levelGroups[0];
		EXPECT_EQ(L"Meadow", first->m_name);
		EXPECT_TRUE(first->m_musicResources.empty());
		ASSERT_EQ(2u, first->m_levelInfos.size());
		EXPECT_EQ(L"Start", first->m_levelInfos[0]->m_name);
		EXPECT_EQ(L"Roll on", first->m_levelInfos[0]->m_hint);
		EXPECT_TRUE(first->m_levelInfos[1]->m_twoDmode);
		EXPECT_EQ(Guid(L"{0A000000-0000-0000-0000-000000000002}"), first->m_levelInfos[1]->m_guid);

		const LevelGroup* second = info->m_levelGroups[1];
		ASSERT_EQ(1u, second->m_musicResources.size());
		EXPECT_EQ(Guid(L"{0B000000-0000-0000-0000-000000000001}"), second->m_musicResources[0].first.getGuid());
		EXPECT_EQ(Guid(L"{0B000000-0000-0000-0000-000000000002}"), second->m_musicResources[0].second.getGuid());
		EXPECT_EQ(1u, second->m_levelInfos.size());

		ASSERT_EQ(2u, info->m_themes.size());
		EXPECT_EQ(Guid(L"{0C000000-0000-0000-0000-000000000001}"), info->m_themes[1].m_sceneGuid);
		EXPECT_EQ(c.alternativeScene, info->m_themes[1].m_alternativeSceneGuid.isValid()) << c.file;
		EXPECT_EQ(0.5f, info->m_themes[1].m_defaultAmbientVolume) << c.file;
		ASSERT_EQ(1u, info->m_achivementInfo.size());
		EXPECT_EQ(L"ACHIEVEMENT_REPLAY", info->m_achivementInfo[0]->m_idName);
		EXPECT_EQ(25u, info->m_achivementInfo[0]->m_scoreRating);
		EXPECT_TRUE(info->m_achivementInfo[0]->m_hidden);
		EXPECT_EQ(Guid(L"{0D000000-0000-0000-0000-00000000000C}"), info->m_menuSoundCameraOn.getGuid());
		// After the dropped music the tuning values still read.
		EXPECT_EQ(0.5f, info->m_lockedTurnDuration) << c.file;
		EXPECT_EQ(2.5f, info->m_gameStartDelay) << c.file;

		// Two levels in the first group and one in the second make three, the count that the
		// reader demands of the statistics.
		ASSERT_EQ(3, read->getLevelStatCount());
		EXPECT_EQ(2, read->getLevelStat(2).m_flowers);
		EXPECT_EQ(9, read->getLevelStat(2).m_pixels);
	}
}

TEST(DescriptionTest, LevelGroupVersionOneDropsItsUnlockCount)
{
	registerGameTypes();
	Bytes bytes;
	// The 6 is the old unlock count. It must be read and thrown away, or it would be taken for the
	// number of levels that follows.
	bytes.object(1, "game.LevelGroup", 1).text("Meadow").i32(6);
	// The empty text is the hint, then come the 2D flag and the GUID; no music list is written, as
	// this version has none.
	bytes.count(1).object(2, "game.LevelInfo", 2).text("Start").text("").flag(true).guid(guidOf(3));

	Ref<LevelGroup> read = readBinary<LevelGroup>(bytes.bytes());
	ASSERT_TRUE(read);
	EXPECT_EQ(L"Meadow", read->m_name);
	EXPECT_TRUE(read->m_musicResources.empty());
	ASSERT_EQ(1u, read->m_levelInfos.size());
	EXPECT_EQ(L"Start", read->m_levelInfos[0]->m_name);
	EXPECT_TRUE(read->m_levelInfos[0]->m_twoDmode);
	EXPECT_EQ(guidOf(3), read->m_levelInfos[0]->m_guid);
}

TEST(DescriptionTest, StatisticsThatDoNotMatchTheLevelsAreRefused)
{
	registerGameTypes();
	struct Case
	{
		const char* name;
		int32_t records;
		bool accepted;
	};
	// Three groups of ten make 30 levels. Only an exact match is accepted; even an empty list is
	// refused when there are levels.
	const Case cases[] = { { "fewer", 29, false }, { "equal", 30, true }, { "more", 31, false }, { "none", 0, false } };
	for (const Case& c : cases)
	{
		Ref<StaticGameInfo> description = makeDescription({ 10, 10, 10 });
		description->m_levelStats.resize(size_t(c.records));
		for (bool xml : { false, true })
		{
			// Created anew for each pass, so a line logged by an earlier case cannot satisfy the
			// search below.
			LogCapture errors;
			Ref<StaticGameInfo> read = roundTrip<StaticGameInfo>(description, xml);
			EXPECT_EQ(c.accepted, bool(read)) << c.name << (xml ? " xml" : " binary");
			if (c.accepted)
				continue;
			// For the first case this is "Unable to read game description; 29 level statistics for
			// 30 levels". The whole line has to match, but other lines may be logged beside it.
			const std::wstring line = L"Unable to read game description; " + core::toString(c.records) + L" level statistics for 30 levels";
			const std::vector<std::wstring> lines = errors.lines();
			EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), line)) << c.name << (xml ? " xml" : " binary");
		}
	}

	// Without a description there are no levels, so no records either.
	Ref<StaticGameInfo> empty = new StaticGameInfo();
	EXPECT_TRUE(roundTrip<StaticGameInfo>(empty, false));
	// One record against zero levels breaks the same rule from the other side.
	empty->m_levelStats.resize(1);
	LogCapture errors;
	EXPECT_FALSE(roundTrip<StaticGameInfo>(empty, false));
}

}
