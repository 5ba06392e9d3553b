#pragma once

#include <memory>
#include <vector>
#include <gtest/gtest.h>
#include "Core/Ref.h"
#include "Core/Settings/Settings.h"
#include "Flash/AccRenderingSupport.h"
#include "Flash/Action/ActionAssembler.h"
#include "Flash/SwfTimelineWriter.h"
#include "Framework/Environment.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/GameEnvironment.h"
#include "PlayerTestSupport.h"
#include "SharedTestSupport.h"
#include "StateMachine.h"

namespace game::test
{

/*! A game state on the headless device: the game's environment over the fixture's view, the state
 * run by a state machine, and its frame 0 drawn over a view cleared to blue.
 */
template <typename State>
class StateDeviceFixture : public korvane::flash::test::AccRenderingFixture
{
public:
	void TearDown() override
	{
		machine.reset();
		state = nullptr;
		korvane::flash::test::AccRenderingFixture::TearDown();
	}

protected:
	//! The game's environment on the view, with a description of groups of the given sizes.
	void makeEnvironment(const std::vector<int32_t>& levelsPerGroup)
	{
		Ref<StaticGameInfo> description = makeDescription(levelsPerGroup);
		gameEnvironment = new GameEnvironment(description, new DynamicGameData(description->createSaveGame(), description), nullptr);
		environment = new palisar::Environment(new Settings(), assets.database, nullptr, nullptr, nullptr, nullptr,
			new ViewRenderServer(m_renderSystem, m_view), new TestResourceServer(assets.resourceManager), nullptr, nullptr);
	}

	static korvane::flash::test::Bytes stopAction()
	{
		korvane::test::ActionAssembler code;
		code.op(korvane::test::op::Stop);
		return korvane::flash::test::doAction(korvane::flash::test::actions(code.code()));
	}

	//! Builds and draws frame 0 over a view cleared to blue; the view's pixels.
	std::vector<uint8_t> drawFrame()
	{
		EXPECT_EQ(0, state->build(0, machine->info));
		EXPECT_TRUE(m_view->begin());
		const render::Color4f blue{ 0.0f, 0.0f, 1.0f, 1.0f };
		m_view->clear(render::ClearColor | render::ClearDepth | render::ClearStencil, &blue, 1.0f, 0);
		EXPECT_TRUE(state->render(0, machine->info));
		// A stencil clear binds the view's own target again, so the device's target 0 is the one to read.
		m_view->clear(render::ClearStencil, nullptr, 1.0f, 0);
		m_view->end();
		std::vector<uint8_t> pixels = readBackBuffer();
		m_view->present();
		return pixels;
	}

	Ref<GameEnvironment> gameEnvironment;
	Ref<palisar::Environment> environment;
	Ref<State> state;
	std::unique_ptr<StateMachine> machine;
};

}
