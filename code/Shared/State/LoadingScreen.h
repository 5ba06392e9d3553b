#pragma once

#include "Core/Guid.h"
#include "Core/Ref.h"
#include "Resource/ResourceRef.h"
#include "Shared/State/LoaderThread.h"

namespace korvane::flash
{
class FlashMovie;
class FlashMoviePlayer;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace palisar
{
class IState;
class IStateManager;
class IUpdateControl;
class IUpdateInfo;
}

namespace game
{

/*! What the load and unload states share: the loading movie, their "Loader" thread and the hand
 * over to the next state half a second after the movie fades out (at once without a movie).
 *
 * No display renderer draws the movie yet: its player runs frames, labels and commands only.
 */
class LoadingScreen
{
public:
	//! The loading movie.
	static const korvane::Guid MovieGuid;

	//! Binds the movie and makes its player; "Unable to bind Flash movie" when it cannot be had.
	void enter(korvane::resource::IResourceManager* resourceManager);

	//! Joins the loader first, then lets the movie go.
	void leave();

	//! Neither a loader running nor a next state waiting: time to start a loader.
	bool idle() const { return !m_loaderThread.exists() && !m_nextState; }

	/*! Starts the loader with the world's steps held (the update control's pause): the bodies
	 * it creates join the physics world while nothing steps it, and only the main thread steps
	 * them afterwards.
	 */
	template <typename T>
	bool start(T* object, void (T::*body)(), palisar::IUpdateControl& control)
	{
		holdSteps(control);
		return m_loaderThread.start(object, body);
	}

	//! For the loader body.
	bool stopRequested() const { return m_loaderThread.stopRequested(); }

	//! Steps the movie; true in the update in which the loader is found to have ended, which lets the steps go on.
	bool update(const palisar::IUpdateInfo& info, palisar::IUpdateControl& control);

	//! The state that follows once the movie has faded out.
	void fadeOut(palisar::IState* nextState, const palisar::IUpdateInfo& info);

	//! Hands the next state over once its time has come.
	void switchWhenDue(palisar::IStateManager* stateManager, const palisar::IUpdateInfo& info);

	korvane::flash::FlashMoviePlayer* getMoviePlayer() const { return m_moviePlayer; }

private:
	korvane::Ref<korvane::flash::FlashMoviePlayer> m_moviePlayer;
	korvane::resource::ResourceRef<korvane::flash::FlashMovie> m_movie;
	LoaderThread m_loaderThread;
	korvane::Ref<palisar::IState> m_nextState;
	float m_switchTime = 0.0f;

	static void holdSteps(palisar::IUpdateControl& control);
};

}
