#pragma once

#include "Core/Ref.h"
#include "Framework/State/IState.h"
#include "Resource/ResourceRef.h"
#include "Shared/State/LoaderThread.h"

namespace korvane::flash
{
class FlashMovie;
class FlashMoviePlayer;
}

namespace palisar
{
class IEnvironment;
}

namespace game
{

class GameEnvironment;

/*! Leads from a level back to the front end: empties the resource cache, plays the loading movie
 * while a "Loader" thread brings the front end's scene and menu movie into the cache, then
 * enters a new front end (not the first of the run) half a second after the movie fades out.
 */
class UnloadState : public palisar::IState
{
	KORVANE_RTTI_CLASS;

public:
	UnloadState(palisar::IEnvironment* environment, GameEnvironment* gameEnvironment);

	~UnloadState() override;

	void enter() override;

	void leave() override;

	int32_t update(palisar::IStateManager* stateManager, palisar::IUpdateControl& control, const palisar::IUpdateInfo& info) override;

	int32_t build(uint32_t frame, const palisar::IUpdateInfo& info) override;

	bool render(uint32_t frame, const palisar::IUpdateInfo& info) override;

	bool take(const palisar::IAction* action) override;

	korvane::flash::FlashMoviePlayer* getMoviePlayer() const { return m_moviePlayer; }

private:
	korvane::Ref<palisar::IEnvironment> m_environment;
	korvane::Ref<GameEnvironment> m_gameEnvironment;
	korvane::Ref<korvane::flash::FlashMoviePlayer> m_moviePlayer;
	korvane::resource::ResourceRef<korvane::flash::FlashMovie> m_loaderMovie;
	LoaderThread m_loaderThread;
	korvane::Ref<palisar::IState> m_nextState;
	float m_switchTime = 0.0f;

	void loader();
};

}
