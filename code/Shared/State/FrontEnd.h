#pragma once

#include "Core/Guid.h"
#include "Core/Ref.h"

namespace palisar
{
class IEnvironment;
class IState;
}

namespace game
{

class GameEnvironment;

//! The front end's scene and menu movie, which the unload state brings into the cache.
extern const korvane::Guid FrontEndSceneGuid;
extern const korvane::Guid FrontEndMenuMovieGuid;

/*! The state the start-up and unload states hand over to; `firstStart` marks the first front end
 * of the run, which plays the intro.
 *
 * The front end with its menu movie is not part of the game yet: until it is, the player goes
 * straight to the level the save game names (the first level of the game when it names none).
 */
korvane::Ref<palisar::IState> createFrontEndState(palisar::IEnvironment* environment, GameEnvironment* gameEnvironment, bool firstStart);

}
