/*
 * Raises statistics in the online session and works out which theme a level is played with. The
 * named stat methods all end in increaseStat, which does nothing without a session. The scene,
 * block set and sound getters go through getTheme, which takes its index from getThemeIndex, and
 * answer with an empty value or a default when there is no theme. Of these getters only
 * getThemeScene changes a member, the count that alternates its two scenes.
 */
#include "Online/ISession.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Level/VoxaSet.h"
#include "Sound/Sound.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.GameEnvironment", GameEnvironment, ISerializable)

GameEnvironment::GameEnvironment(StaticGameInfo* staticGameInfo, DynamicGameData* gameData, online::ISession* session)
:	m_gameData(gameData)
,	m_staticGameInfo(staticGameInfo)
,	m_session(session)
{
}

GameEnvironment::~GameEnvironment() = default;

bool GameEnvironment::serialize(ISerializer&)
{
	return true;
}

void GameEnvironment::increaseStatJumps()
{
	increaseStat(L"stat_1", 1.0f);
}

void GameEnvironment::increaseStatRolls()
{
	increaseStat(L"stat_2", 1.0f);
}

void GameEnvironment::increaseStatFireStart()
{
	increaseStat(L"stat_5", 1.0f);
}

void GameEnvironment::increaseStatBlocksBroken()
{
	increaseStat(L"stat_6", 1.0f);
}

void GameEnvironment::addLevelCompletionStat(float amount)
{
	increaseStat(L"stat_3", amount);
}

void GameEnvironment::increaseStat(const wchar_t* statId, float amount)
{
	if (!m_session)
		return;
	float value = 0.0f;
	// The sum is written only after the old value was read, so a failed read cannot replace a
	// statistic with the bare amount.
	if (m_session->getStatValue(statId, value))
		m_session->setStatValue(statId, value + amount);
}

uint32_t GameEnvironment::getThemeIndex(const Guid& levelGuid) const
{
	int32_t group = 0;
	int32_t level = 0;
	if (!m_staticGameInfo || !m_staticGameInfo->findLevel(levelGuid, group, level) || group == 0)
		return 0;

	const GameInfo* gameInfo = m_staticGameInfo->getGameInfo();
	const SaveGameData* saveGame = m_gameData ? m_gameData->getSaveGameData() : nullptr;
	// Signed, so that an empty list gives -1 instead of wrapping. The upper limit is applied last
	// and wins: with five themes a saved 7 becomes 4 and a saved 0 becomes 1, but with a single
	// theme the result is 0.
	const int64_t last = int64_t(gameInfo->m_themes.size()) - 1;
	int64_t theme = saveGame ? saveGame->m_currentTheme : -1;
	if (theme < 1)
		theme = 1;
	if (theme > last)
		theme = last;
	// Only a description without themes gets here with -1; no theme is found for it.
	return theme >= 0 ? uint32_t(theme) : 0;
}

// The result points into the description's own theme list, so it must not be kept beyond a change
// of that list.
const Theme* GameEnvironment::getTheme(const Guid& levelGuid) const
{
	const GameInfo* gameInfo = m_staticGameInfo ? m_staticGameInfo->getGameInfo() : nullptr;
	if (!gameInfo)
		return nullptr;
	const uint32_t index = getThemeIndex(levelGuid);
	return index < gameInfo->m_themes.size() ? &gameInfo->m_themes[index] : nullptr;
}

Guid GameEnvironment::getThemeScene(const Guid& levelGuid)
{
	const Theme* theme = getTheme(levelGuid);
	// Counted before the theme is tested, so a call that finds no theme also moves the alternation
	// on.
	const int32_t toggle = m_sceneToggle++;
	if (!theme)
		return Guid();
	if (toggle % 2 != 0)
	{
		if (theme->m_alternativeSceneGuid.isValid() && !theme->m_alternativeSceneGuid.isNull())
			return theme->m_alternativeSceneGuid;
		// Back to an even count: the next call gives a main scene again.
		m_sceneToggle = 0;
	}
	return theme->m_sceneGuid;
}

resource::ResourceRef<VoxaSet> GameEnvironment::getThemeVoxaSet(const Guid& levelGuid) const
{
	const Theme* theme = getTheme(levelGuid);
	return theme ? theme->m_voxaSet : resource::ResourceRef<VoxaSet>();
}

resource::ResourceRef<sound::Sound> GameEnvironment::getThemeAmbientSound(const Guid& levelGuid) const
{
	const Theme* theme = getTheme(levelGuid);
	return theme ? theme->m_ambientSound : resource::ResourceRef<sound::Sound>();
}

float GameEnvironment::getThemeAmbientVolume(const Guid& levelGuid) const
{
	const Theme* theme = getTheme(levelGuid);
	return theme ? theme->m_defaultAmbientVolume : 1.0f;
}

}
