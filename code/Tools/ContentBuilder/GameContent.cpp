/*
 * Assembles the game description as one tree of objects and stores it as a single asset. Levels
 * come from the LevelContent table, while sounds, scenes and block sets are referred to by GUID,
 * so the description holds links and not the assets themselves. The achievement and statistic
 * lists are separate methods because the online declaration file is written from them too, which
 * keeps the achievement ids in both places the same.
 */
#include "Tools/ContentBuilder/GameContent.h"

#include <fstream>
#include <string>
#include "Core/Log/Log.h"
#include "Core/System/NativeString.h"
#include "Shared/Data/AchivementInfo.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/LevelGroup.h"
#include "Shared/Data/LevelInfo.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Tools/ContentBuilder/ContentDatabase.h"
#include "Tools/ContentBuilder/ContentGuids.h"
#include "Tools/ContentBuilder/LevelContent.h"
#include "Tools/ContentBuilder/SoundContent.h"

using namespace korvane;

namespace game::content
{
namespace
{

using SoundRef = resource::ResourceRef<sound::Sound>;

SoundRef soundRef(SoundContent::Id id)
{
	return SoundRef(SoundContent::guid(id));
}

Ref<AchivementInfo> achievement(const wchar_t* id, const wchar_t* name, const wchar_t* description, uint32_t rating, bool hidden = false)
{
	Ref<AchivementInfo> info = new AchivementInfo();
	info->m_idName = id;
	info->m_displayName = name;
	info->m_description = description;
	info->m_scoreRating = rating;
	info->m_hidden = hidden;
	return info;
}

}

Guid GameContent::themeScene(int32_t theme)
{
	// Each theme takes two neighbouring scene numbers, the main one odd and the alternative one
	// even: theme 0 has 1 and 2, theme 1 has 3 and 4.
	return guids::make(guids::AreaScene, uint16_t(1 + theme * 2));
}

Guid GameContent::themeAlternativeScene(int32_t theme)
{
	return guids::make(guids::AreaScene, uint16_t(2 + theme * 2));
}

Guid GameContent::themeVoxaSet(int32_t theme)
{
	// Theme 1 gets number 2 of its area; number 1 is not handed out here, since theme 0 uses the
	// fixed GUID.
	return theme == 0 ? guids::levelVoxaSet() : guids::make(guids::AreaVoxaSet, uint16_t(theme + 1));
}

// Builds new objects on each call, so changing a returned entry does not affect a later call.
RefArray<AchivementInfo> GameContent::achievements()
{
	RefArray<AchivementInfo> out;
	out.push_back(achievement(L"ACHIEVEMENT_ONE_QUIBRA", L"Rolling", L"Score in five levels.", 10));
	out.push_back(achievement(L"ACHIEVEMENT_REPLAY", L"Once More", L"Score 190 in the first level of the second group.", 20));
	out.push_back(achievement(L"ACHIEVEMENT_SCORE_100", L"Hundred", L"Score 100 in one run.", 10));
	out.push_back(achievement(L"ACHIEVEMENT_SCORE_250", L"Two Fifty", L"Score 250 in one run.", 20));
	out.push_back(achievement(L"ACHIEVEMENT_SCORE_500", L"Five Hundred", L"Score 500 in one run.", 30));
	out.push_back(achievement(L"ACHIEVEMENT_SCORE_1000", L"Thousand", L"Score 1000 in one run.", 50, true));
	// One achievement is added per group, numbered from zero like the dictionary's group keys:
	// group 0 gives ACHIEVEMENT_CLUSTER_0, shown as "Group 0". Reordering the groups therefore
	// changes which group an existing id stands for.
	for (size_t g = 0; g < LevelContent::groups().size(); ++g)
	{
		const std::wstring number = std::to_wstring(g);
		// The c_str() pointers are valid only until this statement ends, so achievement must not
		// hold on to them after it returns.
		out.push_back(achievement((L"ACHIEVEMENT_CLUSTER_" + number).c_str(), (L"Group " + number).c_str(),
			(L"Complete every level of " + LevelContent::groups()[g].name + L".").c_str(), 25));
	}
	out.push_back(achievement(L"ACHIEVEMENT_PIXELATE", L"Pixel Perfect", L"Pixelate every block of the game.", 100, true));
	return out;
}

std::vector<std::string> GameContent::statistics()
{
	// No statistic number 4 is counted.
	return { "stat_1", "stat_2", "stat_3", "stat_5", "stat_6" };
}

bool GameContent::writeOnlineDeclarations(const std::wstring& fileName)
{
	// Binary mode keeps each line end a single byte on every platform, and truncation drops the
	// lines of an earlier run.
	std::ofstream out(core::wideToNative(fileName), std::ios::binary | std::ios::trunc);
	for (const std::string& statistic : statistics())
		out << "stat\t" << statistic << "\t0\n";
	for (const AchivementInfo* achievementInfo : achievements())
		out << "achievement\t" << core::wideToNative(achievementInfo->m_idName) << "\t0\n";
	// Flushing first brings out errors still waiting in the buffer. A file that could not be
	// opened is caught by the same test, because the stream stays in its failed state through all
	// the writes.
	out.flush();
	if (!out)
	{
		log::error << L"Content builder failed; unable to write \"" << fileName << L"\"" << Endl;
		return false;
	}
	return true;
}

bool GameContent::write(ContentDatabase& database)
{
	Ref<GameInfo> info = new GameInfo();
	Ref<StaticGameInfo> staticInfo = new StaticGameInfo();

	// One row per group, holding its two tracks. The row is picked by g % 2, so a third group
	// would reuse the first row instead of reading past the end.
	const SoundContent::Id music[][2] = {
		{ SoundContent::MusicGroup1First, SoundContent::MusicGroup1Second },
		{ SoundContent::MusicGroup2First, SoundContent::MusicGroup2Second },
	};
	int32_t global = 0;
	for (size_t g = 0; g < LevelContent::groups().size(); ++g)
	{
		const LevelContent::Group& group = LevelContent::groups()[g];
		Ref<LevelGroup> levelGroup = new LevelGroup();
		levelGroup->m_name = group.name;
		levelGroup->m_musicResources.push_back({ soundRef(music[g % 2][0]), soundRef(music[g % 2][1]) });
		for (const LevelContent::Level& level : group.levels)
		{
			Ref<LevelInfo> levelInfo = new LevelInfo();
			levelInfo->m_name = level.name;
			levelInfo->m_hint = level.hint;
			levelInfo->m_twoDmode = level.twoDmode;
			// The index runs across groups and must match the one LevelContent::write uses, or a
			// menu entry would open another level's scene. The first level of the second group
			// gets index 10.
			levelInfo->m_guid = LevelContent::sceneGuid(global++);
			levelGroup->m_levelInfos.push_back(levelInfo);

			// The statistics form one flat list over all groups, in the order of the global level
			// index, and not a list per group. "First Roll" (G, f, #, f, #, S) gives 3 flowers,
			// the goal included, and 6 pixels.
			LevelStat stat;
			stat.m_flowers = LevelContent::countFlowers(level);
			stat.m_pixels = LevelContent::countBlocks(level);
			staticInfo->m_levelStats.push_back(stat);
		}
		info->m_levelGroups.push_back(levelGroup);
	}

	const SoundContent::Id ambient[] = { SoundContent::AmbientTheme1, SoundContent::AmbientTheme2 };
	// The theme index selects the block set, both scenes and the ambient sound together, so a
	// further theme needs an entry in the ambient array as well as a higher loop bound.
	for (int32_t t = 0; t < 2; ++t)
	{
		Theme theme;
		theme.m_voxaSet = resource::ResourceRef<VoxaSet>(themeVoxaSet(t));
		theme.m_sceneGuid = themeScene(t);
		theme.m_alternativeSceneGuid = themeAlternativeScene(t);
		theme.m_ambientSound = soundRef(ambient[t]);
		theme.m_defaultAmbientVolume = t == 0 ? 0.8f : 0.6f;
		info->m_themes.push_back(theme);
	}

	for (AchivementInfo* achievementInfo : achievements())
		info->m_achivementInfo.push_back(achievementInfo);

	// The levels of the first group keep no results, so their flowers never count: both groups are
	// open from the start, and the second theme waits for every flower of the second group.
	info->m_unlockables = { { L"World1", 0 }, { L"World2", 0 }, { L"Theme1", 0 }, { L"Theme2", 4 } };

	info->m_loadingSound = soundRef(SoundContent::Loading);
	info->m_menuSoundBack = soundRef(SoundContent::MenuBack);
	info->m_menuSoundEnter = soundRef(SoundContent::MenuEnter);
	info->m_menuSoundSelect = soundRef(SoundContent::MenuSelect);
	info->m_menuSoundChange = soundRef(SoundContent::MenuChange);
	info->m_menuSoundConfirm = soundRef(SoundContent::MenuConfirm);
	info->m_menuSoundTest = soundRef(SoundContent::MenuTest);
	info->m_menuSoundFailLocked = soundRef(SoundContent::MenuFailLocked);
	info->m_frontendMusicBegin = soundRef(SoundContent::FrontendMusicBegin);
	info->m_frontendMusicMenu = soundRef(SoundContent::FrontendMusicMenu);
	info->m_menuSoundCameraOff = soundRef(SoundContent::MenuCameraOff);
	info->m_menuSoundCameraOn = soundRef(SoundContent::MenuCameraOn);

	info->m_lockedTurnDuration = 0.4f;
	info->m_beginPixelated = true;
	info->m_pixelateDistance = 1.5f;
	info->m_pixelateSky = false;
	info->m_playerCameraPositionTilt = 35.0f;
	info->m_playerCameraViewTilt = 15.0f;
	info->m_playerCameraDistance3D = 4.0f;
	info->m_playerCameraDistance2D = 5.0f;
	info->m_playerCameraDistance2_5D = 5.0f;
	info->m_playerCameraSpringTension = 6.0f;
	info->m_defaultMusicVolume = 0.7f;
	info->m_defaultAmbientVolume = 0.8f;
	info->m_defaultSoundFxVolume = 1.0f;
	// The level scenes store the ball resting on its block, so this height is not already part of
	// their start position.
	info->m_ballStartHeight = 1.0f;
	info->m_gameStartDelay = 1.0f;

	// Only the outer object is stored; the description goes along as its member, next to the
	// per-level statistics that were collected in the same loop as the levels.
	staticInfo->m_gameInfo = info;
	return database.store(L"Game/StaticGameInfo", guids::staticGameInfo(), staticInfo);
}

}
