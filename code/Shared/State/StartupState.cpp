/*
 * Passes control to the front end from its update and has no work of its own in the other
 * callbacks. The environment and game environment are held just to be handed to the front end's
 * factory.
 */
#include "Framework/IEnvironment.h"
#include "Framework/State/IStateManager.h"
#include "Shared/GameEnvironment.h"
#include "Shared/State/FrontEnd.h"
#include "Shared/State/StartupState.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.StartupState", StartupState, palisar::IState)

StartupState::StartupState(palisar::IEnvironment* environment, GameEnvironment* gameEnvironment)
:	m_environment(environment)
,	m_gameEnvironment(gameEnvironment)
{
}

StartupState::~StartupState() = default;

void StartupState::enter()
{
}

void StartupState::leave()
{
}

int32_t StartupState::update(palisar::IStateManager* stateManager, palisar::IUpdateControl&, const palisar::IUpdateInfo&)
{
	// The framework updates no state once a change is pending, so one front end is made.
	Ref<palisar::IState> frontEnd = createFrontEndState(m_environment, m_gameEnvironment, true);
	// If no front end could be made this state stays current, and the next update tries again.
	if (frontEnd)
		stateManager->enter(frontEnd);
	return UrOk;
}

int32_t StartupState::build(uint32_t, const palisar::IUpdateInfo&)
{
	// Nothing is recorded for the frame, so build yields instead of reporting BrOk.
	return BrYield;
}

bool StartupState::render(uint32_t, const palisar::IUpdateInfo&)
{
	return true;
}

bool StartupState::take(const palisar::IAction*)
{
	return true;
}

}
