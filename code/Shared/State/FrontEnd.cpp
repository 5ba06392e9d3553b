#include "Framework/State/IState.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/LevelGroup.h"
#include "Shared/Data/LevelInfo.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Parameters.h"
#include "Shared/State/FrontEnd.h"
#include "Shared/State/LoadState.h"

namespace game
{

using namespace korvane;

const Guid FrontEndSceneGuid(L"{D9DAC88C-90F3-104D-B6ED-6BFAA48FFF10}");

const Guid FrontEndMenuMovieGuid(L"{100D25F2-2E5B-CE48-9C49-F81EDFDE96B4}");

namespace
{

const LevelInfo* findLevel(const GameInfo* gameInfo, int32_t group, int32_t level)
{
	if (!gameInfo || group < 0 || group >= int32_t(gameInfo->m_levelGroups.size()))
		return nullptr;
	const LevelGroup* levelGroup = gameInfo->m_levelGroups[size_t(group)];
	if (!levelGroup || level < 0 || level >= int32_t(levelGroup->m_levelInfos.size()))
		return nullptr;
	return levelGroup->m_levelInfos[size_t(level)];
}

}

Ref<palisar::IState> createFrontEndState(palisar::IEnvironment* environment, GameEnvironment* gameEnvironment, bool)
{
	const GameInfo* gameInfo = gameEnvironment->getStaticGameInfo()->getGameInfo();
	const SaveGameData* saveGame = gameEnvironment->getGameData()->getSaveGameData();
	// The save game counts groups from the second one.
	const LevelInfo* level = saveGame ? findLevel(gameInfo, saveGame->m_currentGroup + 1, saveGame->m_currentLevel) : nullptr;
	if (!level)
		level = findLevel(gameInfo, 0, 0);
	if (!level)
		return nullptr;
	return new LoadState(environment, gameEnvironment, new Parameters(), level->m_twoDmode, level->m_guid);
}

}
