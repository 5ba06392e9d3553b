#pragma once

#include "Core/Ref.h"
#include "Framework/State/IState.h"

namespace palisar
{
class IEnvironment;
}

namespace game
{

class GameEnvironment;

/*! The game's first state: on its first update it hands over to the front end, marked as the
 * first of the run, and draws nothing meanwhile.
 */
class StartupState : public palisar::IState
{
	KORVANE_RTTI_CLASS;

public:
	StartupState(palisar::IEnvironment* environment, GameEnvironment* gameEnvironment);

	~StartupState() override;

	void enter() override;

	void leave() override;

	int32_t update(palisar::IStateManager* stateManager, palisar::IUpdateControl& control, const palisar::IUpdateInfo& info) override;

	int32_t build(uint32_t frame, const palisar::IUpdateInfo& info) override;

	bool render(uint32_t frame, const palisar::IUpdateInfo& info) override;

	bool take(const palisar::IAction* action) override;

	GameEnvironment* getGameEnvironment() const { return m_gameEnvironment; }

private:
	korvane::Ref<palisar::IEnvironment> m_environment;
	korvane::Ref<GameEnvironment> m_gameEnvironment;
};

}
