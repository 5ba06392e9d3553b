#pragma once

#include "Core/Ref.h"
#include "Framework/State/IState.h"
#include "Shared/State/LoadingScreen.h"

namespace korvane::flash
{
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

	korvane::flash::FlashMoviePlayer* getMoviePlayer() const { return m_loadingScreen.getMoviePlayer(); }

private:
	korvane::Ref<palisar::IEnvironment> m_environment;
	korvane::Ref<GameEnvironment> m_gameEnvironment;
	LoadingScreen m_loadingScreen;

	void loader();
};

}
