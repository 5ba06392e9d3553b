#pragma once

#include <cstdint>
#include "Core/Guid.h"

namespace game::content
{

class ContentDatabase;

/*! The movies, written with the SWF writer in plain shapes and the pixel font, their texts
 * from the dictionary:
 *
 * - The head-up movie of a level: the score line, and the frames the game state plays by label
 *   ("EmptyFrame", "CameraMode", "LevelPreview", "PauseMenu", "FailureMenu", "WinMenu"). The
 *   menus are lists chosen with the up and down arrows and taken with J or K (Return or Space);
 *   H (Escape) leaves a menu. The pause menu: resume ("PauseActionContinue"), restart the level
 *   ("SetGroup", "SetLevel", "LoadLevel"), main menu ("PauseActionMainMenu"), quit
 *   ("PauseActionQuitGame"); H resumes. The failure menu: try again (restart), main menu. The
 *   win menu: next level ("SetGroup", "SetLevel", "LoadLevel" of the level after, or
 *   "PauseActionMainMenu" after the last), restart, main menu ("PauseActionMainMenu", back to
 *   the front end). Every choice plays a menu sound ("PlayMenuSound...").
 * - The loading movie: a moving dot while loading, then "FadeOut".
 * - The front end's overlay: nothing, then "FadeOut" or "FadeOutEnd" to black.
 * - The front end's menu movie, shown on the menu screen of the front-end scene. Its first
 *   screen is the main menu with "Play" chosen: J (Return) opens the level choice at group 0,
 *   level 0, and J again sends "PlayMenuSoundConfirm", "SetGroup" 0, "SetLevel" 0 and
 *   "LoadLevel". So Return, Return from the first screen loads the first level (a press during
 *   the front end's intro only ends the intro). Left and right change the level, up and down
 *   the group (a locked group answers "PlayMenuSoundFailLocked"); H goes back. The options
 *   screen sets the master volume and the display mode through Configure and DisplayMode and
 *   applies them with J. "Quit" sends "QuitGame". Going to the level choice sends
 *   "SetMenuTune", coming back "SetBeginTune".
 * - The end movie: "PlayScene" 0, then three seconds later "PlayScene" 1.
 */
class MovieContent
{
public:
	static korvane::Guid menuMovieGuid();

	//! Stage size of the menu movie, which is also the size of the screen's texture.
	static constexpr int32_t MenuWidth = 640;
	static constexpr int32_t MenuHeight = 360;

	static bool write(ContentDatabase& database);
};

}
