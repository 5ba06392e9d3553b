#pragma once

#include <cstdint>
#include "Core/Guid.h"
#include "Core/Ref.h"
#include "Resource/ResourceRef.h"
#include "Shared/State/LoaderThread.h"

namespace korvane::flash
{
class AccDisplayRenderer;
class FlashMovie;
class FlashMoviePlayer;
}

namespace palisar
{
class IEnvironment;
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
 * The movie is drawn at the view's size on the overlay queue, into a view it clears; without a
 * render system its player still runs, for the fade's timing, and draws nothing.
 */
class LoadingScreen
{
public:
	//! The loading movie.
	static const korvane::Guid MovieGuid;

	LoadingScreen();

	~LoadingScreen();

	//! Makes the movie's renderer, binds the movie and makes its player; "Unable to bind Flash movie" when it cannot be had.
	void enter(palisar::IEnvironment* environment);

	//! Records the movie's frame into the frame index.
	void build(uint32_t frame);

	//! Draws the recorded frame into the render view (render thread).
	void render(uint32_t frame);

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

	korvane::flash::AccDisplayRenderer* getMovieRenderer() const { return m_movieRenderer; }

private:
	korvane::Ref<palisar::IEnvironment> m_environment;
	korvane::Ref<korvane::flash::AccDisplayRenderer> m_movieRenderer;
	korvane::Ref<korvane::flash::FlashMoviePlayer> m_moviePlayer;
	korvane::resource::ResourceRef<korvane::flash::FlashMovie> m_movie;
	LoaderThread m_loaderThread;
	korvane::Ref<palisar::IState> m_nextState;
	float m_switchTime = 0.0f;

	static void holdSteps(palisar::IUpdateControl& control);
};

}
