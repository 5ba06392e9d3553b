/*
 * Turns one finished run into progress. completeLevel finds the level's number, notes the scores,
 * flowers and completion states as they are, puts the bettered values in through DynamicGameData
 * and stores the save game. Comparing the states before and after tells what the run newly
 * brought, so the earlier ones must be read ahead of setScore. Achievements and leaderboards come
 * afterwards because they are judged from the updated results.
 */
#include <algorithm>
#include "Core/Guid.h"
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Online/ILeaderboard.h"
#include "Online/ISession.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/LevelCompletion.h"
#include "Shared/GameContext.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/SaveGameStorage.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/GameEnvironment.h"

namespace game
{

using namespace korvane;

namespace
{

const int32_t WorldUnlockables = 10;
const int32_t ThemeUnlockables = 4;

/*! The number of the last unlockable "<prefix>k" whose requirement lies above the total before
 * and at most the total after; -1 when none is crossed. Names the description does not list
 * require 0 and are never crossed.
 */
int32_t lastCrossed(const StaticGameInfo& staticGameInfo, const wchar_t* prefix, int32_t count, int32_t before, int32_t after)
{
	int32_t crossed = -1;
	for (int32_t k = 1; k <= count; ++k)
	{
		const int32_t requirement = staticGameInfo.getUnlockRequirement(prefix + core::toString(k));
		// With requirements 10, 20 and 30, going from 5 to 25 crosses the first two and gives 2;
		// going from 20 to 25 crosses none, as 20 was already reached. The highest number wins,
		// whatever the order of the requirements.
		if (requirement > before && requirement <= after)
			crossed = k;
	}
	return crossed;
}

// The session must not be null; both calls test it first. The kind serves only the log line, and a
// leaderboard that cannot be had does not stop the caller.
void postScore(online::ISession* session, const std::wstring& name, const wchar_t* kind, int32_t score)
{
	Ref<online::ILeaderboard> leaderboard = session->getLeaderboard(name);
	if (leaderboard)
		leaderboard->setScore(score);
	else
		log::error << L"Unable to access " << kind << L" leaderboard" << Endl;
}

}

LevelCompletion completeLevel(GameEnvironment* environment, const Guid& levelGuid, int32_t score, int32_t pixelatedCount, GameContext* context)
{
	LevelCompletion completion;
	DynamicGameData* gameData = environment ? environment->getGameData() : nullptr;
	StaticGameInfo* staticGameInfo = environment ? environment->getStaticGameInfo() : nullptr;
	if (!gameData || !staticGameInfo)
		return completion;
	online::ISession* session = environment->getSession();
	SaveGameData* saveGame = gameData->getSaveGameData();

	int32_t group = 0;
	int32_t level = 0;
	staticGameInfo->findLevel(levelGuid, group, level);
	const int32_t number = staticGameInfo->getLevelIndex(group, level);
	const bool gameCompletedBefore = gameData->isGameCompleted();

	// The first group's levels keep no results and earn nothing but the total's posting.
	if (number >= DynamicGameData::LevelsPerGroup)
	{
		const int32_t oldScore = gameData->getScore(number);
		const int32_t oldPixelated = gameData->getPixelatedBlocks(number);

		// Added for each run that gets here, bettered or not, while the save game keeps only the
		// best count.
		environment->addLevelCompletionStat(float(pixelatedCount));

		// One better value is enough, and each is then kept by its own maximum: a saved 80 points
		// and 40 blocks followed by a run of 90 and 30 gives 90 and 40.
		if (pixelatedCount > oldPixelated || score > oldScore)
		{
			completion.improved = true;
			if (saveGame)
			{
				saveGame->m_currentLevel = level;
				// Group 1 is saved as 0 and group 3 as 2. Both positions are set ahead of
				// storeSaveGame so that they are written together with the result.
				saveGame->m_currentGroup = group - 1;
			}

			const bool groupCompletedBefore = gameData->isGroupCompleted(group);
			const int32_t flowersBefore = gameData->getTotalTakenFlowers();
			gameData->setScore(number, std::max(oldScore, score));
			completion.groupCompleted = !groupCompletedBefore && gameData->isGroupCompleted(group);
			gameData->setPixelatedBlocks(number, std::max(oldPixelated, pixelatedCount));
			// Called after both results are set, so one write holds them all. A failed write is
			// only logged: the results in memory and the improved flag stay.
			storeSaveGame(session, saveGame);

			// The very first result of the game unlocks nothing, whatever its flowers reach.
			if (flowersBefore != 0)
			{
				const int32_t flowersAfter = gameData->getTotalTakenFlowers();
				completion.unlockedWorld = lastCrossed(*staticGameInfo, L"World", WorldUnlockables, flowersBefore, flowersAfter);
				completion.unlockedTheme = lastCrossed(*staticGameInfo, L"Theme", ThemeUnlockables, flowersBefore, flowersAfter);
			}
		}

		// Through the game context when there is one, which says on the log what the session answered.
		const auto reward = [&](const std::wstring& achievement) {
			if (context)
				context->rewardAchievement(achievement);
			else if (session)
				session->rewardAchievement(achievement);
		};
		// The rewards from here on are judged on runs that bettered nothing too, so an achievement
		// can be requested again.
		if (gameData->getCompletedLevelCount() >= 5)
			reward(L"ACHIEVEMENT_ONE_QUIBRA");
		// Takes this run's score, not the saved best, as do the thresholds below.
		if (score >= 190 && group == 1 && level == 0)
			reward(L"ACHIEVEMENT_REPLAY");
		const struct
		{
			int32_t score;
			const wchar_t* achievement;
		}
		thresholds[] =
		{
			{ 100, L"ACHIEVEMENT_SCORE_100" },
			{ 250, L"ACHIEVEMENT_SCORE_250" },
			{ 500, L"ACHIEVEMENT_SCORE_500" },
			{ 1000, L"ACHIEVEMENT_SCORE_1000" }
		};
		// There is no stop at the first match: a score of 300 requests both the 100 and the 250
		// achievement.
		for (const auto& threshold : thresholds)
		{
			if (score >= threshold.score)
				reward(threshold.achievement);
		}
		if (gameData->isGroupCompleted(group))
			reward(L"ACHIEVEMENT_CLUSTER_" + core::toString(group));
		if (gameData->getTotalPixelatedBlocks() == gameData->getTotalPixels())
			reward(L"ACHIEVEMENT_PIXELATE");
		if (session)
			postScore(session, L"LB_CLUSTER_SCORE_" + core::toString(group), L"LB_CLUSTER_SCORE", gameData->getGroupScore(group));

		// When the run bettered nothing, the state is the same as before and this stays false.
		completion.gameCompleted = !gameCompletedBefore && gameData->isGameCompleted();
	}

	if (session)
		postScore(session, L"LB_TOTAL_SCORE", L"LB_TOTAL_SCORE", gameData->getTotalScore());
	return completion;
}

}
