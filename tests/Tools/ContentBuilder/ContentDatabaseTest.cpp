/*
 * Follows the references in the database the content builder writes, from the game description to
 * levels, themes, sounds, scripts and scenes, and checks that an object of the right type stands
 * behind each GUID it visits. The fixture opens the shared file and loads the description before
 * each test, then drops the resource factories and closes the file. Where sounds matter, they are
 * also bound through a resource manager, which shows that they can be created and not just found.
 * Several expectations come from LevelContent, the builder's own layout tables, so the stored
 * levels are compared with their source. The BuiltContentTest cases read the files of the build
 * folder instead, whose path is set at compile time.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Core/FileSystemTestSupport.h"
#include "Core/Settings/PropertyBoolean.h"
#include "Core/Settings/PropertyString.h"
#include "Core/Settings/Settings.h"
#include "Core/System/NativeString.h"
#include "Database/Compact/CompactDatabase.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "Database/Instance.h"
#include "Framework/Launch/Launcher.h"
#include "I18n/Dictionary.h"
#include "Resource/ResourceManager.h"
#include "Script/Script.h"
#include "Shared/Data/AchivementInfo.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/LevelGroup.h"
#include "Shared/Data/LevelInfo.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/Level/LevelEntityData.h"
#include "Shared/Level/LevelSceneData.h"
#include "Shared/Level/VoxaSet.h"
#include "Shared/Player/PlayerEntityData.h"
#include "Shared/Entity/GameEntityResources.h"
#include "Shared/Entity/PickupEntityData.h"
#include "Shared/Entity/VoxaEntityData.h"
#include "Mesh/Composite/CompositeMeshEntityData.h"
#include "Mesh/IMeshResource.h"
#include "Mesh/MeshEntityData.h"
#include "Scene/SceneResource.h"
#include "Shared/Entity/TrailEntityData.h"
#include "Render/Resource/ShaderResource.h"
#include "World/PostProcess/PostProcessSettings.h"
#include "World/WorldRenderSettings.h"
#include "Sound/Resources/SoundFactory.h"
#include "Sound/Resources/StreamSoundResource.h"
#include "Sound/Sound.h"
#include "Tools/ContentBuilder/BlockSetContent.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "BuiltContent.h"
#include "Tools/ContentBuilder/LevelContent.h"
#include "Tools/ContentBuilder/ContentGuids.h"

using namespace korvane;
using namespace game;

namespace
{

// Binary mode keeps the bytes untranslated. A file that cannot be opened gives an empty vector, so
// a caller must rule out empty results before it takes two equal ones as a match.
std::vector<char> readBytes(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One database written by the builder for the whole suite; each test opens it anew.
class ContentDatabaseTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// The first open in the program also runs the builder. A failed assertion here skips the
		// test body but not TearDown, so the tests can use staticInfo and its game info without
		// checking them again.
		ASSERT_TRUE(game::content::BuiltContent::open(database));
		staticInfo = database->getObjectReadOnly<StaticGameInfo>(content::guids::staticGameInfo());
		ASSERT_TRUE(staticInfo);
		ASSERT_TRUE(staticInfo->getGameInfo());
	}

	void TearDown() override
	{
		// Factories were given the database when they were added, so they go before it is closed.
		resourceManager->removeAllFactories();
		database->close();
	}

	//! The instance at the GUID holds an object of type T.
	template <typename T>
	void expectInstanceOf(const Guid& guid, const std::string& what)
	{
		// The trace puts the name and GUID into each failure message below. ASSERT_TRUE leaves
		// only this function, so a caller looping over many GUIDs continues with the next one.
		SCOPED_TRACE(what + " " + core::wideToNative(guid.format()));
		EXPECT_TRUE(guid.isValid());
		Ref<db::Instance> instance = database->getInstance(guid);
		ASSERT_TRUE(instance);
		EXPECT_TRUE(instance->getObject<T>());
	}

	//! Every sound the description names, with what names it.
	std::vector<std::pair<Guid, std::string>> soundsOf(const GameInfo& info) const
	{
		// Twelve single sounds start the list; the loops add two for each music pair and one for
		// each theme. Duplicates stay in, so the length follows from the description alone.
		std::vector<std::pair<Guid, std::string>> sounds = {
			{ info.m_loadingSound.getGuid(), "loadingSound" }, { info.m_menuSoundBack.getGuid(), "menuSoundBack" },
			{ info.m_menuSoundEnter.getGuid(), "menuSoundEnter" }, { info.m_menuSoundSelect.getGuid(), "menuSoundSelect" },
			{ info.m_menuSoundChange.getGuid(), "menuSoundChange" }, { info.m_menuSoundConfirm.getGuid(), "menuSoundConfirm" },
			{ info.m_menuSoundTest.getGuid(), "menuSoundTest" }, { info.m_menuSoundFailLocked.getGuid(), "menuSoundFailLocked" },
			{ info.m_frontendMusicBegin.getGuid(), "frontendMusicBegin" }, { info.m_frontendMusicMenu.getGuid(), "frontendMusicMenu" },
			{ info.m_menuSoundCameraOff.getGuid(), "menuSoundCameraOff" }, { info.m_menuSoundCameraOn.getGuid(), "menuSoundCameraOn" },
		};
		for (const LevelGroup* group : info.m_levelGroups)
			for (const MusicResource& pair : group->m_musicResources)
			{
				sounds.push_back({ pair.first.getGuid(), "music first of " + core::wideToNative(group->m_name) });
				sounds.push_back({ pair.second.getGuid(), "music second of " + core::wideToNative(group->m_name) });
			}
		for (const Theme& theme : info.m_themes)
			sounds.push_back({ theme.m_ambientSound.getGuid(), "ambient sound" });
		return sounds;
	}

	Ref<db::Database> database = new db::Database();
	// GoogleTest makes a new fixture object for each test, so no factory or bound sound carries
	// over from one test to the next.
	Ref<resource::ResourceManager> resourceManager = new resource::ResourceManager();
	Ref<StaticGameInfo> staticInfo;
};

TEST_F(ContentDatabaseTest, DescriptionHoldsTwoGroupsOfTenAndTwoLevels)
{
	const GameInfo& info = *staticInfo->getGameInfo();
	// Fatal because the next lines index both groups.
	ASSERT_EQ(2u, info.m_levelGroups.size());
	EXPECT_EQ(10u, info.m_levelGroups[0]->m_levelInfos.size());
	EXPECT_EQ(2u, info.m_levelGroups[1]->m_levelInfos.size());
	EXPECT_EQ(12, staticInfo->getLevelCount());
	// The statistics cover the same 10 + 2 levels, and this count bounds the loop over them below.
	EXPECT_EQ(12, staticInfo->getLevelStatCount());
	EXPECT_EQ(2u, info.m_themes.size());
	for (const LevelGroup* group : info.m_levelGroups)
		EXPECT_EQ(1u, group->m_musicResources.size());

	// Every level has flowers to take and blocks to pixelate, and the levels are distinct.
	std::vector<Guid> seen;
	for (int32_t level = 0; level < staticInfo->getLevelStatCount(); ++level)
	{
		EXPECT_GT(staticInfo->getLevelStat(level).m_flowers, 0) << level;
		EXPECT_GT(staticInfo->getLevelStat(level).m_pixels, 0) << level;
	}
	for (const LevelGroup* group : info.m_levelGroups)
		for (const LevelInfo* level : group->m_levelInfos)
		{
			// A GUID listed twice would make two menu entries lead to the same level.
			EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), level->m_guid));
			seen.push_back(level->m_guid);
		}
	std::vector<std::vector<std::wstring>> layouts;
	for (const content::LevelContent::Group& group : content::LevelContent::groups())
		for (const content::LevelContent::Level& level : group.levels)
		{
			// The rows themselves are compared, so two levels with different names but the same
			// layout fail here.
			EXPECT_EQ(layouts.end(), std::find(layouts.begin(), layouts.end(), level.rows)) << core::wideToNative(level.name);
			layouts.push_back(level.rows);
			// One start and one goal each.
			int32_t starts = 0, goals = 0;
			for (const std::wstring& row : level.rows)
			{
				starts += int32_t(std::count(row.begin(), row.end(), L'S'));
				goals += int32_t(std::count(row.begin(), row.end(), L'G'));
			}
			EXPECT_EQ(1, starts) << core::wideToNative(level.name);
			EXPECT_EQ(1, goals) << core::wideToNative(level.name);
		}

	// The unlockables the level completion reads.
	EXPECT_EQ(0, staticInfo->getUnlockRequirement(L"World1"));
	// The first group's levels keep no results: what the others wait for, the second group must give.
	EXPECT_EQ(0, staticInfo->getUnlockRequirement(L"World2"));
	int32_t secondGroupFlowers = 0;
	for (const content::LevelContent::Level& level : content::LevelContent::groups()[1].levels)
		secondGroupFlowers += content::LevelContent::countFlowers(level);
	// Both bounds matter: a requirement of 0 would leave nothing to earn, and one above the
	// flowers of the second group could not be met by playing it.
	EXPECT_GT(staticInfo->getUnlockRequirement(L"Theme2"), 0);
	EXPECT_LE(staticInfo->getUnlockRequirement(L"Theme2"), secondGroupFlowers);
	EXPECT_FALSE(info.m_achivementInfo.empty());
}

// The end-to-end test holds only forward on the first level: a straight corridor of plain blocks
// and flowers running forward (+z, up the layout) from the start to the goal, with nothing that kills.
TEST_F(ContentDatabaseTest, FirstLevelIsAStraightCorridorForwardToTheGoal)
{
	const content::LevelContent::Level& first = content::LevelContent::groups().front().levels.front();
	// The start and the goal are checked in the last and first rows, which must be two different
	// rows.
	ASSERT_GE(first.rows.size(), 2u);
	// The whole row is compared, so the corridor is one block wide. Layouts list the far end
	// first: the last row lies at z = 0 and each row above it one further along +z.
	EXPECT_EQ(L"S", first.rows.back());
	EXPECT_EQ(L"G", first.rows.front());
	for (size_t row = 1; row + 1 < first.rows.size(); ++row)
		EXPECT_TRUE(first.rows[row] == L"#" || first.rows[row] == L"f") << row;
	EXPECT_FALSE(first.twoDmode);

	// From here on the level is read from the database, to show that the builder turned the layout
	// into the expected placement.
	Ref<LevelSceneData> scene = database->getObjectReadOnly<LevelSceneData>(staticInfo->getGameInfo()->m_levelGroups[0]->m_levelInfos[0]->m_guid);
	ASSERT_TRUE(scene && scene->m_levelEntityData);
	const LevelEntityData& data = *scene->m_levelEntityData;
	// The ball starts on the block at z = 0 facing +z; the goal is the last block placed forward of it.
	const Quaternion rotation = data.m_playerTransform.getRotation();
	// Exact comparison is meant: only the identity passes, and with it the ball's forward
	// direction is +z, the way the corridor runs.
	EXPECT_TRUE(rotation.x == 0.0f && rotation.y == 0.0f && rotation.z == 0.0f && rotation.w == 1.0f);
	EXPECT_FLOAT_EQ(0.0f, data.m_playerTransform.getTranslation().z);
	// Each row holds a single character, so there is one placed block for each row.
	ASSERT_EQ(first.rows.size(), data.m_voxas.size());
	for (const LevelEntityData::PlacedVoxa& voxa : data.m_voxas)
	{
		EXPECT_EQ(content::LevelContent::BkNormal, voxa.m_voxaInstanceId);
		EXPECT_FLOAT_EQ(0.0f, voxa.m_transform.getTranslation().x);
	}
	// Blocks are stored in row order, so the goal row comes first. Its z is the row count minus
	// one: a layout of 8 rows would put the start at 0 and the goal at 7.
	EXPECT_EQ(content::LevelContent::PkGoal, data.m_voxas.front().m_pickupUpInstanceId);
	EXPECT_FLOAT_EQ(float(first.rows.size() - 1), data.m_voxas.front().m_transform.getTranslation().z);
	EXPECT_TRUE(scene->m_cameraEntityData.empty());
}

TEST_F(ContentDatabaseTest, EverySoundTheDescriptionNamesIsAStreamSoundThatBinds)
{
	resourceManager->addFactory(new sound::SoundFactory(database, nullptr));
	test::LogCapture errors;
	const auto sounds = soundsOf(*staticInfo->getGameInfo());
	// Twelve single sounds, two groups with one music pair each (2 * 2 = 4), and one ambient sound
	// for each of the two themes.
	EXPECT_EQ(12u + 4u + 2u, sounds.size());
	for (const auto& [guid, what] : sounds)
	{
		expectInstanceOf<sound::StreamSoundResource>(guid, what);
		// A local reference is bound, which leaves the one in the description as it was read.
		resource::ResourceRef<sound::Sound> sound(guid);
		EXPECT_TRUE(resourceManager->bind(sound) && sound.validate()) << what;
	}
	// The description does not name this sound, so soundsOf does not return it.
	expectInstanceOf<sound::StreamSoundResource>(content::guids::endSound(), "end sound");
	// The message is evaluated only when the expectation fails, so front is not called on an empty
	// list.
	EXPECT_TRUE(errors.lines().empty()) << core::wideToNative(errors.lines().front());
}

TEST_F(ContentDatabaseTest, EveryLevelIsALevelSceneWithItsScript)
{
	for (const LevelGroup* group : staticInfo->getGameInfo()->m_levelGroups)
		for (const LevelInfo* level : group->m_levelInfos)
		{
			const std::string name = core::wideToNative(level->m_name);
			expectInstanceOf<LevelSceneData>(level->m_guid, name);
			Ref<LevelSceneData> scene = database->getObjectReadOnly<LevelSceneData>(level->m_guid);
			// Fatal, because the level data is dereferenced next; the checks after it only record
			// a failure and let the remaining levels run.
			ASSERT_TRUE(scene && scene->m_levelEntityData) << name;
			const LevelEntityData& data = *scene->m_levelEntityData;
			expectInstanceOf<script::Script>(data.m_script, name + " script");
			EXPECT_FALSE(data.m_voxas.empty()) << name;
			// All levels name this one block set; the theme test checks that it is the set of the
			// first theme.
			EXPECT_EQ(content::guids::levelVoxaSet(), data.m_voxaSet.getGuid()) << name;
			// The ball starts above a block.
			EXPECT_GT(data.m_playerTransform.getTranslation().y, 0.0f) << name;
		}
}

TEST_F(ContentDatabaseTest, EveryThemeNamesItsBlockSetScenesAndSound)
{
	for (const Theme& theme : staticInfo->getGameInfo()->m_themes)
	{
		expectInstanceOf<VoxaSet>(theme.m_voxaSet.getGuid(), "theme block set");
		expectInstanceOf<scene::SceneResource>(theme.m_sceneGuid, "theme scene");
		expectInstanceOf<scene::SceneResource>(theme.m_alternativeSceneGuid, "theme alternative scene");
		EXPECT_NE(theme.m_sceneGuid, theme.m_alternativeSceneGuid);

		// The ball: a composite visual with the part "Body", a death visual, a trail and a script.
		Ref<VoxaSet> set = database->getObjectReadOnly<VoxaSet>(theme.m_voxaSet.getGuid());
		ASSERT_TRUE(set);
		// The set stores its player under a more general type, so the cast is itself a check. The
		// same holds for the character, death and trail parts below, each asserted before it is
		// used.
		PlayerEntityData* player = checkedCast<PlayerEntityData>(set->m_playerEntity.ptr());
		ASSERT_TRUE(player);
		auto* character = checkedCast<mesh::CompositeMeshEntityData>(player->m_characterEntityData.ptr());
		ASSERT_TRUE(character);
		// Exactly one part is expected, which also makes index 0 valid in the lines that follow.
		ASSERT_EQ(1u, character->getEntityData().size());
		EXPECT_EQ(L"Body", character->getEntityData()[0]->getName());
		auto* body = checkedCast<mesh::MeshEntityData>(character->getEntityData()[0]);
		ASSERT_TRUE(body);
		expectInstanceOf<mesh::IMeshResource>(body->getMesh().getGuid(), "ball body");
		auto* death = checkedCast<mesh::MeshEntityData>(player->m_deathEntityData.ptr());
		ASSERT_TRUE(death);
		expectInstanceOf<mesh::IMeshResource>(death->getMesh().getGuid(), "ball death");
		auto* trail = checkedCast<TrailEntityData>(player->m_moveTrailEntityData.ptr());
		ASSERT_TRUE(trail);
		expectInstanceOf<render::ShaderResource>(trail->m_shader.getGuid(), "trail shader");
		expectInstanceOf<script::Script>(player->m_script.getGuid(), "ball script");
	}
	// The loop covers each kind number from 0 up to the count, so raising the count makes a script
	// compulsory for the new kind.
	for (int32_t kind = 0; kind < content::LevelContent::PickupKindCount; ++kind)
		expectInstanceOf<script::Script>(content::BlockSetContent::pickupScriptGuid(kind), "pickup script " + std::to_string(kind));
	// The goal's script is what ends a level.
	Ref<script::Script> goal = database->getObjectReadOnly<script::Script>(content::BlockSetContent::pickupScriptGuid(content::LevelContent::PkGoal));
	ASSERT_TRUE(goal);
	// The script is searched as text and not run. The quotes and the single space after the comma
	// are part of the search, so reformatting that call in the script fails this line.
	EXPECT_NE(std::wstring::npos, goal->getText().find(L"\"FINISHED\", 1"));
	EXPECT_NE(std::wstring::npos, goal->getText().find(L"\"SCORE\""));

	// The level descriptions' default block set is the first theme's.
	EXPECT_EQ(content::guids::levelVoxaSet(), staticInfo->getGameInfo()->m_themes[0].m_voxaSet.getGuid());
}

namespace
{

//! The quoted names that follow each occurrence of the call in the script text.
std::vector<std::wstring> namesCalled(const std::wstring& text, const std::wstring& call)
{
	std::vector<std::wstring> names;
	// The search resumes one character after the previous hit, so each occurrence is visited once
	// and the loop ends when find returns npos.
	for (size_t at = text.find(call); at != std::wstring::npos; at = text.find(call, at + 1))
	{
		// The name is the first quoted text after the start of the call: playSound(context, "Hit")
		// gives Hit. This relies on the scripts passing the name as a literal, since a variable
		// would let the search run on to a later quote.
		const size_t open = text.find(L'"', at);
		// Without an opening quote the second search is skipped. npos + 1 wraps to 0, so it would
		// otherwise start again at the beginning of the text.
		const size_t close = open == std::wstring::npos ? open : text.find(L'"', open + 1);
		if (close != std::wstring::npos)
			names.push_back(text.substr(open + 1, close - open - 1));
	}
	return names;
}

}

// Every sound a block set's script plays or groups is in that kind's sound table and binds, and
// the ball has the rolling sounds of every surface.
TEST_F(ContentDatabaseTest, EverySoundTheScriptsNameIsInTheirKindsTable)
{
	resourceManager->addFactory(new sound::SoundFactory(database, nullptr));
	test::LogCapture errors;
	// Counts the names that were checked, so the end of the test can tell that the search found
	// something.
	int32_t named = 0;
	for (const Theme& theme : staticInfo->getGameInfo()->m_themes)
	{
		Ref<VoxaSet> set = database->getObjectReadOnly<VoxaSet>(theme.m_voxaSet.getGuid());
		ASSERT_TRUE(set);
		// Blocks, pickups and the ball are gathered into one list under their common base. It
		// holds plain pointers, which stay valid because set keeps the objects alive for the whole
		// pass.
		std::vector<world::SpatialEntityData*> kinds(set->m_voxaEntities.begin(), set->m_voxaEntities.end());
		kinds.insert(kinds.end(), set->m_pickupEntities.begin(), set->m_pickupEntities.end());
		kinds.push_back(set->m_playerEntity);
		for (world::SpatialEntityData* kind : kinds)
		{
			SCOPED_TRACE(core::wideToNative(kind->getName()));
			// Stays invalid when the kind is none of the three classes below or names no script;
			// such a kind is then passed over.
			Guid scriptGuid;
			if (auto* block = checkedCast<VoxaEntityData>(kind))
				scriptGuid = block->m_script.getGuid();
			else if (auto* pickup = checkedCast<PickupEntityData>(kind))
				scriptGuid = pickup->m_script.getGuid();
			else if (auto* player = checkedCast<PlayerEntityData>(kind))
				scriptGuid = player->m_script.getGuid();
			Ref<script::Script> script = scriptGuid.isValid() ? database->getObjectReadOnly<script::Script>(scriptGuid) : nullptr;
			if (!script)
				continue;
			// Both lists go through the same checks, because a sound placed in a group must be in
			// the table just like one that is played directly.
			std::vector<std::wstring> names = namesCalled(script->getText(), L"playSound(context, ");
			const std::vector<std::wstring> grouped = namesCalled(script->getText(), L"addToSoundGroup(");
			names.insert(names.end(), grouped.begin(), grouped.end());
			GameEntityResources* resources = checkedCast<GameEntityData>(kind)->getResources();
			for (const std::wstring& name : names)
			{
				// Checked inside the loop on purpose: a kind whose script names no sound may do
				// without resources.
				ASSERT_TRUE(resources) << core::wideToNative(name);
				// The count comes before the lookup because operator[] would add an empty entry
				// for a missing name, and the failure would then look like a sound that does not
				// bind.
				ASSERT_EQ(1u, resources->m_sounds.count(name)) << core::wideToNative(name);
				resource::ResourceRef<sound::Sound> sound = resources->m_sounds[name];
				EXPECT_TRUE(resourceManager->bind(sound) && sound.validate()) << core::wideToNative(name);
				++named;
			}
		}
		GameEntityResources* ball = checkedCast<PlayerEntityData>(set->m_playerEntity.ptr())->getResources();
		ASSERT_TRUE(ball);
		// These names are required outright, whether or not the text search found them in the
		// ball's script.
		for (const wchar_t* name : { L"Ball_Roll", L"Ball_Roll_OnlyLoop", L"Ball_Roll_Ice", L"Ball_Roll_Ice_OnlyLoop", L"Ball_Roll_Glass_Loop" })
		{
			ASSERT_EQ(1u, ball->m_sounds.count(name)) << core::wideToNative(name);
			resource::ResourceRef<sound::Sound> sound = ball->m_sounds[name];
			EXPECT_TRUE(resourceManager->bind(sound) && sound.validate()) << core::wideToNative(name);
		}
	}
	// If the call texts no longer matched the scripts, the loops would pass without checking
	// anything. At least 16 names over the block sets of both themes rule that out.
	EXPECT_GE(named, 2 * 8);
	// Reports each captured error as a failure of its own, so one run shows all of them.
	for (const std::wstring& line : errors.lines())
		ADD_FAILURE() << core::wideToNative(line);
}

TEST_F(ContentDatabaseTest, FixedScenesAndTheirPostProcessingAreThere)
{
	// These scenes are looked up by fixed GUIDs, not through the game description, so the theme
	// test does not reach them.
	for (const Guid& guid : { content::guids::frontEndScene(), content::guids::endFirstScene(), content::guids::endSecondScene() })
	{
		expectInstanceOf<scene::SceneResource>(guid, "scene");
		Ref<scene::SceneResource> scene = database->getObjectReadOnly<scene::SceneResource>(guid);
		ASSERT_TRUE(scene);
		EXPECT_TRUE(scene->getWorldRenderSettings());
	}
	// This instance is found by its path, so moving or renaming it in the builder fails here even
	// if its GUID stays the same.
	Ref<db::Instance> postProcess = database->getInstanceByPath(L"Scenes/PostProcess");
	ASSERT_TRUE(postProcess);
	Ref<world::PostProcessSettings> settings = postProcess->getObject<world::PostProcessSettings>();
	ASSERT_TRUE(settings);
	// A settings object without steps would load just as well, so the type check alone is not
	// enough.
	EXPECT_FALSE(settings->getSteps().empty());

	// The world renderer's shadow-mask chain for every shadow quality.
	for (int32_t quality = 0; quality < 4; ++quality)
		expectInstanceOf<world::PostProcessSettings>(content::guids::shadowProjection(quality), "shadow projection " + std::to_string(quality));
}

TEST_F(ContentDatabaseTest, DictionaryNamesEveryLevel)
{
	Ref<db::Instance> instance = database->getInstanceByPath(L"I18N/en");
	ASSERT_TRUE(instance);
	Ref<i18n::Dictionary> dictionary = instance->getObject<i18n::Dictionary>();
	ASSERT_TRUE(dictionary);
	std::wstring text;
	// The keys number the levels from 0 straight through both groups: 0 is the first level of the
	// first group, and 11, the second level of the second group (10 + 1), is the last.
	EXPECT_TRUE(dictionary->get(L"LEVEL_0_NAME", text));
	EXPECT_EQ(staticInfo->getGameInfo()->m_levelGroups[0]->m_levelInfos[0]->m_name, text);
	EXPECT_TRUE(dictionary->get(L"LEVEL_11_HINT", text));
	EXPECT_TRUE(dictionary->has(L"LOADING"));
}

TEST_F(ContentDatabaseTest, BuildingTwiceGivesTheSameBytes)
{
	// The second build gets a folder of its own, so the file the other tests open is not touched.
	test::TempFolder other;
	ASSERT_TRUE(other.valid());
	ASSERT_TRUE(game::content::ContentBuilder().buildDatabase(other.wide("Halvorn.compact")));
	const std::vector<char> first = readBytes(game::content::BuiltContent::nativeFileName());
	const std::vector<char> second = readBytes(other.native("Halvorn.compact"));
	// Two unreadable files would both come back empty and compare equal, so the first must have
	// content before the comparison means anything.
	ASSERT_FALSE(first.empty());
	// Equal bytes mean that nothing in the file varies between builds, such as a time stamp, a
	// random GUID or the order of an unordered container. The plain == keeps the bytes out of the
	// failure message.
	EXPECT_TRUE(first == second);
	// A few MB at most.
	EXPECT_LT(first.size(), 8u << 20);

	// Building over an existing file starts it anew.
	ASSERT_TRUE(game::content::ContentBuilder().buildDatabase(other.wide("Halvorn.compact")));
	// Anything left over from the earlier build would show up as a difference here.
	EXPECT_TRUE(first == readBytes(other.native("Halvorn.compact")));
}

// The build runs the builder into the build folder.
TEST(BuiltContentTest, BuildFolderHoldsTheDatabaseAndBothSettingsFiles)
{
	const std::filesystem::path folder(KORVANE_CONTENT_FOLDER);
	ASSERT_TRUE(std::filesystem::exists(folder / "Halvorn.compact"));

	const Ref<Settings> play = palisar::readSettings(Path(core::nativeToWide((folder / "Application.config").string())));
	const Ref<Settings> headless = palisar::readSettings(Path(core::nativeToWide((folder / "Headless" / "Application.config").string())));
	ASSERT_TRUE(play && headless);
	// The loop holds what both settings files must share: the same database file and a named type
	// for each subsystem. What sets them apart is checked after it.
	for (const Settings* settings : { play.ptr(), headless.ptr() })
	{
		const db::ConnectionString connection(settings->getProperty<PropertyString>(L"Palisar.Database"));
		EXPECT_EQ(L"korvane.db.CompactDatabase", connection.get(L"provider"));
		// Both files must name the database by its full path under the build folder, so a program
		// started from another working directory still finds it.
		EXPECT_EQ(core::nativeToWide((folder / "Halvorn.compact").string()), connection.get(L"fileName"));
		for (const wchar_t* key : { L"Render.Type", L"Audio.Type", L"Online.Type", L"Physics.Type", L"Script.Type" })
			EXPECT_FALSE(settings->getProperty<PropertyString>(key).empty()) << core::wideToNative(key);
	}
	EXPECT_TRUE(play->getProperty<PropertyBoolean>(L"Audio.Enabled", true));
	// The second argument is the fallback for a missing property. With true as the fallback, the
	// three headless checks pass only if the file states false explicitly.
	EXPECT_FALSE(headless->getProperty<PropertyBoolean>(L"Palisar.RenderThread", true));
	EXPECT_FALSE(headless->getProperty<PropertyBoolean>(L"Palisar.DatabaseThread", true));
	EXPECT_FALSE(headless->getProperty<PropertyBoolean>(L"Audio.Enabled", true));

	// The built database is the one the builder writes.
	Ref<db::Database> database = new db::Database();
	// The connection string names its provider only as text, so the class has to be linked in
	// before open can find it by that name.
	forceLinkType(db::CompactDatabase::getClassTypeInfo());
	// Opening with the string from the settings file shows that the setting works as written,
	// beyond having the expected parts.
	ASSERT_TRUE(database->open(db::ConnectionString(play->getProperty<PropertyString>(L"Palisar.Database"))));
	EXPECT_TRUE(database->getObjectReadOnly<StaticGameInfo>(content::guids::staticGameInfo()));
	database->close();
}

// The online platform learns the game's statistics and achievements from the build folder's
// declaration file: every achievement of the game description, none reached, and the five
// statistics the game counts, at 0. Those are the names the game awards, so a new account records them.
TEST(BuiltContentTest, BuildFolderDeclaresTheGamesAchievementsAndStatisticsToThePlatform)
{
	const std::filesystem::path folder(KORVANE_CONTENT_FOLDER);
	// getline removes only the line feed, and binary mode translates nothing, so a carriage return
	// at a line's end would stay in the text and fail the comparison.
	std::ifstream in(folder / "steam_app.txt", std::ios::binary);
	ASSERT_TRUE(in);
	std::vector<std::string> declared;
	for (std::string line; std::getline(in, line);)
		declared.push_back(line);

	Ref<db::Database> database = new db::Database();
	forceLinkType(db::CompactDatabase::getClassTypeInfo());
	ASSERT_TRUE(database->open(db::ConnectionString(L"provider=korvane.db.CompactDatabase;fileName=" +
		core::nativeToWide((folder / "Halvorn.compact").string()))));
	Ref<StaticGameInfo> description = database->getObjectReadOnly<StaticGameInfo>(content::guids::staticGameInfo());
	ASSERT_TRUE(description && description->getGameInfo());
	// Each line holds a kind, a name and a starting value, separated by tabs. The list goes from
	// stat_3 to stat_5; there is no stat_4.
	std::vector<std::string> expected = { "stat\tstat_1\t0", "stat\tstat_2\t0", "stat\tstat_3\t0", "stat\tstat_5\t0", "stat\tstat_6\t0" };
	for (const AchivementInfo* achievement : description->getGameInfo()->m_achivementInfo)
		expected.push_back("achievement\t" + core::wideToNative(achievement->m_idName) + "\t0");
	database->close();
	// The lists are compared whole and in order: statistics first, then achievements as the
	// description lists them. A missing, additional or reordered line fails.
	EXPECT_EQ(expected, declared);

	// What the level completion awards in the sample content: the score thresholds, the second
	// group's replay and completion, and the pixelation.
	for (const char* awarded : { "ACHIEVEMENT_SCORE_100", "ACHIEVEMENT_SCORE_1000", "ACHIEVEMENT_REPLAY", "ACHIEVEMENT_CLUSTER_1",
			 "ACHIEVEMENT_ONE_QUIBRA", "ACHIEVEMENT_PIXELATE" })
		EXPECT_NE(std::find(declared.begin(), declared.end(), std::string("achievement\t") + awarded + "\t0"), declared.end()) << awarded;
}

}
