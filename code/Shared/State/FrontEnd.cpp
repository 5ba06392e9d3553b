/*
 * Defines the front end's two resource GUIDs and a factory that returns its state as a plain
 * palisar::IState, hiding the concrete class.
 */
#include "Shared/State/FrontEnd.h"
#include "Shared/State/FrontEndState.h"

namespace game
{

using namespace korvane;

const Guid FrontEndSceneGuid(L"{D9DAC88C-90F3-104D-B6ED-6BFAA48FFF10}");

const Guid FrontEndMenuMovieGuid(L"{100D25F2-2E5B-CE48-9C49-F81EDFDE96B4}");

Ref<palisar::IState> createFrontEndState(palisar::IEnvironment* environment, GameEnvironment* gameEnvironment, bool firstStart)
{
	return new FrontEndState(environment, gameEnvironment, firstStart);
}

}
