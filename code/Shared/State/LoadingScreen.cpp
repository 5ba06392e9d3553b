/*
 * Plays a loading movie beside a loader thread and then hands over to the next state. The owner
 * calls enter, starts a loader while idle, polls update until it returns true, names the successor
 * through fadeOut and calls switchWhenDue until the switch is made. The build and render calls
 * pass the same frame index to the movie's renderer. A missing renderer or movie is tolerated:
 * loading and hand-over work without them.
 */
#include "Core/Log/Log.h"
#include "Flash/Acc/AccDisplayRenderer.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMoviePlayer.h"
#include "Framework/IEnvironment.h"
#include "Framework/IRenderServer.h"
#include "Framework/IResourceServer.h"
#include "Framework/IWorldServer.h"
#include "Framework/State/IState.h"
#include "Framework/State/IStateManager.h"
#include "Framework/State/IUpdateControl.h"
#include "Framework/State/IUpdateInfo.h"
#include "Render/IRenderView.h"
#include "Resource/IResourceManager.h"
#include "Shared/State/LoadingScreen.h"

namespace game
{

using namespace korvane;

const Guid LoadingScreen::MovieGuid(L"{BE745EBA-6CDD-834C-A9C8-8890AA75CA4D}");

namespace
{

// Seconds between the fade-out and the next state.
const float FadeOutTime = 0.5f;

}

LoadingScreen::LoadingScreen() = default;

LoadingScreen::~LoadingScreen() = default;

void LoadingScreen::enter(palisar::IEnvironment* environment)
{
	m_environment = environment;
	palisar::IResourceServer* resourceServer = environment ? environment->getResourceServer() : nullptr;
	resource::IResourceManager* resourceManager = resourceServer ? resourceServer->getResourceManager() : nullptr;
	palisar::IRenderServer* renderServer = environment ? environment->getRenderServer() : nullptr;
	palisar::IWorldServer* worldServer = environment ? environment->getWorldServer() : nullptr;
	render::IRenderSystem* renderSystem = renderServer ? renderServer->getRenderSystem() : nullptr;
	render::IRenderView* renderView = renderServer ? renderServer->getRenderView() : nullptr;
	if (renderSystem && renderView)
	{
		render::Viewport viewport = renderView->getViewport();
		// A viewport without area falls back to the view's full size: 0 by 0 on a 1280 by 720 view
		// gives a 1280 by 720 renderer.
		if (viewport.width <= 0 || viewport.height <= 0)
		{
			viewport.width = renderView->getWidth();
			viewport.height = renderView->getHeight();
		}
		// The loading movie is all there is to see: it clears the view behind it.
		m_movieRenderer = new flash::AccDisplayRenderer();
		if (!m_movieRenderer->create(resourceManager, renderSystem, float(viewport.width), float(viewport.height),
			uint32_t(worldServer ? worldServer->getFrameCount() : 1), true))
		{
			log::error << L"Unable to create Flash display renderer" << Endl;
			// From here a null renderer means no drawing. The player below is still made with it,
			// and build and render test for it.
			destroyAndRelease(m_movieRenderer);
		}
	}

	m_movie = MovieGuid;
	if (!resourceManager || !resourceManager->bind(m_movie) || !m_movie.validate())
	{
		log::error << L"Unable to bind Flash movie" << Endl;
		return;
	}
	m_moviePlayer = new flash::FlashMoviePlayer(m_movieRenderer);
	if (!m_moviePlayer->create(m_movie.get()))
	{
		log::error << L"Unable to create Flash movie player" << Endl;
		destroyAndRelease(m_moviePlayer);
	}
}

void LoadingScreen::leave()
{
	m_loaderThread.stop();
	destroyAndRelease(m_moviePlayer);
	destroyAndRelease(m_movieRenderer);
	m_nextState = nullptr;
	m_environment = nullptr;
}

void LoadingScreen::build(uint32_t frame)
{
	if (m_moviePlayer && m_movieRenderer)
	{
		// The renderer is given the frame index before the player renders into it, so the two
		// calls must keep this order.
		m_movieRenderer->build(int32_t(frame), true);
		m_moviePlayer->renderFrame();
	}
}

void LoadingScreen::render(uint32_t frame)
{
	palisar::IRenderServer* renderServer = m_environment ? m_environment->getRenderServer() : nullptr;
	render::IRenderView* renderView = renderServer ? renderServer->getRenderView() : nullptr;
	if (m_moviePlayer && m_movieRenderer && renderView)
		m_movieRenderer->render(renderView, int32_t(frame));
}

bool LoadingScreen::update(const palisar::IUpdateInfo& info, palisar::IUpdateControl& control)
{
	if (m_moviePlayer)
		m_moviePlayer->progressFrame(info.getSimulationDeltaTime());
	if (!m_loaderThread.finished())
		return false;
	// Ends the pause that holdSteps set when the loader was started; until this line runs the
	// world's steps stay held.
	control.setPause(false);
	return true;
}

void LoadingScreen::holdSteps(palisar::IUpdateControl& control)
{
	control.setPause(true);
}

void LoadingScreen::fadeOut(palisar::IState* nextState, const palisar::IUpdateInfo& info)
{
	m_nextState = nextState;
	if (m_moviePlayer)
	{
		m_moviePlayer->gotoAndPlay(L"FadeOut");
		// With the state time at 12.0 the switch falls due at 12.5. Without a player the due time
		// is 0, which a state time of zero or more has already reached.
		m_switchTime = info.getStateTime() + FadeOutTime;
	}
	else
		m_switchTime = 0.0f;
}

void LoadingScreen::switchWhenDue(palisar::IStateManager* stateManager, const palisar::IUpdateInfo& info)
{
	if (m_nextState && info.getStateTime() >= m_switchTime)
	{
		stateManager->enter(m_nextState);
		// Cleared so that the switch is requested once; later calls find null and do nothing. It
		// also lets idle() report true again when no loader exists.
		m_nextState = nullptr;
	}
}

}
