#include "Core/Log/Log.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMoviePlayer.h"
#include "Framework/State/IState.h"
#include "Framework/State/IStateManager.h"
#include "Framework/State/IUpdateControl.h"
#include "Framework/State/IUpdateInfo.h"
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

void LoadingScreen::enter(resource::IResourceManager* resourceManager)
{
	m_movie = MovieGuid;
	if (!resourceManager || !resourceManager->bind(m_movie) || !m_movie.validate())
	{
		log::error << L"Unable to bind Flash movie" << Endl;
		return;
	}
	m_moviePlayer = new flash::FlashMoviePlayer(nullptr);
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
	m_nextState = nullptr;
}

bool LoadingScreen::update(const palisar::IUpdateInfo& info, palisar::IUpdateControl& control)
{
	if (m_moviePlayer)
		m_moviePlayer->progressFrame(info.getSimulationDeltaTime());
	if (!m_loaderThread.finished())
		return false;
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
		m_nextState = nullptr;
	}
}

}
