/*
 * Runs the change from a level to the front end by passing the state calls on to one
 * LoadingScreen. The screen is given the member function loader to run and, once its update
 * answers true, the front-end state to switch to. Without a resource manager the flush and the
 * preloading are skipped and nothing is reported.
 */
#include "Flash/FlashMovie.h"
#include "Flash/FlashMoviePlayer.h"
#include "Framework/IEnvironment.h"
#include "Framework/IResourceServer.h"
#include "Framework/State/IStateManager.h"
#include "Framework/State/IUpdateInfo.h"
#include "Resource/IResourceManager.h"
#include "Scene/Scene.h"
#include "Shared/GameEnvironment.h"
#include "Shared/State/FrontEnd.h"
#include "Shared/State/LoadingScreen.h"
#include "Shared/State/UnloadState.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.UnloadState", UnloadState, palisar::IState)

namespace
{

resource::IResourceManager* getResourceManager(palisar::IEnvironment* environment)
{
	palisar::IResourceServer* resourceServer = environment ? environment->getResourceServer() : nullptr;
	return resourceServer ? resourceServer->getResourceManager() : nullptr;
}

}

UnloadState::UnloadState(palisar::IEnvironment* environment, GameEnvironment* gameEnvironment)
:	m_environment(environment)
,	m_gameEnvironment(gameEnvironment)
{
}

UnloadState::~UnloadState()
{
	// After a normal leave this is the second call; it covers a state destroyed without one.
	m_loadingScreen.leave();
}

void UnloadState::enter()
{
	// The flush has to come before the loader starts, which happens only in update; later it could
	// throw out what the loader had just cached.
	resource::IResourceManager* resourceManager = getResourceManager(m_environment);
	// The level's resources go once nothing else holds them.
	if (resourceManager)
		resourceManager->flush();
	m_loadingScreen.enter(m_environment);
}

void UnloadState::leave()
{
	m_loadingScreen.leave();
}

int32_t UnloadState::update(palisar::IStateManager* stateManager, palisar::IUpdateControl& control, const palisar::IUpdateInfo& info)
{
	// Started here and not in enter, because only update is given the control that start needs.
	if (m_loadingScreen.idle())
		m_loadingScreen.start(this, &UnloadState::loader, control);
	if (m_loadingScreen.update(info, control))
		m_loadingScreen.fadeOut(createFrontEndState(m_environment, m_gameEnvironment, false), info);
	m_loadingScreen.switchWhenDue(stateManager, info);
	return UrOk;
}

int32_t UnloadState::build(uint32_t frame, const palisar::IUpdateInfo&)
{
	m_loadingScreen.build(frame);
	return BrOk;
}

bool UnloadState::render(uint32_t frame, const palisar::IUpdateInfo&)
{
	m_loadingScreen.render(frame);
	return true;
}

bool UnloadState::take(const palisar::IAction*)
{
	// Every action gets the same answer, and none is looked at.
	return true;
}

void UnloadState::loader()
{
	// Bound and dropped at once: the front end then finds both in the cache.
	resource::IResourceManager* resourceManager = getResourceManager(m_environment);
	if (!resourceManager)
		return;
	resourceManager->bindHandle<scene::Scene>(FrontEndSceneGuid);
	resourceManager->bindHandle<flash::FlashMovie>(FrontEndMenuMovieGuid);
}

}
