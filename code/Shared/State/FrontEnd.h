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

//! The front end's scene, whose first movie-textured mesh plays the menu.
extern const korvane::Guid FrontEndSceneGuid;

//! The front end's own movie, drawn over the whole view for its fades ("FadeOut", "FadeOutEnd").
extern const korvane::Guid FrontEndMenuMovieGuid;

/*! The state the start-up and unload states hand over to: the front end, with the intro when
 * `firstStart` marks the first front end of the run.
 */
korvane::Ref<palisar::IState> createFrontEndState(palisar::IEnvironment* environment, GameEnvironment* gameEnvironment, bool firstStart);

}
