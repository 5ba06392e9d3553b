#pragma once

#include <cstdint>

namespace korvane
{
class Guid;
}

namespace game
{

class GameContext;
class GameEnvironment;

//! What recording one completed run changed, for the game state to show.
struct LevelCompletion
{
	//! The run bettered the saved score or pixelated count: the results changed and the save game was written out.
	bool improved = false;
	//! The number of the last "World" or "Theme" unlockable this result crossed; -1 for none.
	int32_t unlockedWorld = -1;
	int32_t unlockedTheme = -1;
	//! This result completed the level's group.
	bool groupCompleted = false;
	//! This result completed the game for the first time.
	bool gameCompleted = false;
};

/*! Records a completed run of the level: results are kept only for levels numbered 10 and up,
 * and only a result that betters the saved score or pixelated count changes them and writes
 * the save game. Then rewards the achievements the results reach, adds the pixelated count to
 * its statistic and posts the group's and the game's scores to their leaderboards. Achievements
 * go through the game context when one is given, else straight to the session.
 */
LevelCompletion completeLevel(GameEnvironment* environment, const korvane::Guid& levelGuid, int32_t score, int32_t pixelatedCount,
	GameContext* context = nullptr);

}
