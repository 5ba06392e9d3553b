/*
 * Drives a StateManager with scripted states that write their entering, leaving and destruction to
 * a shared journal, so the order of a transition can be compared as a list of lines. A first state
 * is entered at once; a later one stays pending until beginTransition succeeds and
 * performTransition swaps it in, or cancelTransition leaves it waiting. The remaining tests cover
 * the values that accompany an update, namely the interval computed by UpdateInfo and its copying,
 * then the flags carried by actions, and the names and bases in the framework's type records.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "Common/TypeRecords.h"
#include "Framework/Application.h"
#include "Framework/Environment.h"
#include "Framework/IApplication.h"
#include "Framework/IServerFactory.h"
#include "Framework/State/ActivationAction.h"
#include "Framework/State/FullScreenAction.h"
#include "Framework/State/ReconfiguredAction.h"
#include "Framework/State/StateManager.h"
#include "Framework/State/UpdateControl.h"
#include "Framework/State/UpdateInfo.h"
#include "Framework/TargetManagerConnection.h"
#include "Framework/TestServers.h"

using namespace korvane;
using namespace palisar;
using palisar::test::Journal;
using palisar::test::ScriptedState;

namespace
{

using Lines = std::vector<std::string>;

}

TEST(StateManagerTest, FirstStateIsEnteredInsideEnter)
{
	const Ref<Journal> journal = new Journal();
	const Ref<StateManager> manager = new StateManager();
	const Ref<ScriptedState> first = new ScriptedState(journal, "A");
	manager->enter(first);
	// The line is already there with no transition begun or performed, so entering into an empty
	// manager runs the state within the call itself.
	EXPECT_EQ(Lines{ "enter A" }, journal->lines());
	EXPECT_EQ(first.ptr(), manager->getCurrent().ptr());
	EXPECT_FALSE(manager->getPending());
	// With nothing pending, beginTransition returns false, and the caller has no transition to
	// perform or cancel.
	EXPECT_FALSE(manager->beginTransition());
}

TEST(StateManagerTest, LaterStatesWaitForTheTransition)
{
	const Ref<Journal> journal = new Journal();
	const Ref<StateManager> manager = new StateManager();
	// The test keeps no Ref of its own to these states, so the journal shows the very moment the
	// manager drops them.
	manager->enter(new ScriptedState(journal, "A"));
	// The counter is static and carries over from other tests, so only its change from this
	// snapshot means anything.
	const int32_t destroyedBefore = ScriptedState::s_destroyed;

	// Two requests before the transition: only the second one is ever entered.
	manager->enter(new ScriptedState(journal, "B"));
	// There is room for one pending state: C displaces B, which is destroyed without having been
	// entered or left.
	manager->enter(new ScriptedState(journal, "C"));
	EXPECT_EQ(destroyedBefore + 1, ScriptedState::s_destroyed);
	EXPECT_EQ((Lines{ "enter A", "destroyed B" }), journal->lines());

	ASSERT_TRUE(manager->beginTransition());
	EXPECT_TRUE(manager->performTransition());
	// The old state is left and destroyed before the new one is entered, so A is gone by the time
	// C starts up.
	EXPECT_EQ((Lines{ "enter A", "destroyed B", "leave A", "destroyed A", "enter C" }), journal->lines());
	EXPECT_FALSE(manager->getPending());
	EXPECT_FALSE(manager->beginTransition());

	// Destroying the manager leaves the current state before dropping it, just as a transition
	// would.
	manager->destroy();
	EXPECT_EQ((Lines{ "enter A", "destroyed B", "leave A", "destroyed A", "enter C", "leave C", "destroyed C" }), journal->lines());
	EXPECT_FALSE(manager->getCurrent());
}

TEST(StateManagerTest, CancelledTransitionKeepsThePendingState)
{
	const Ref<Journal> journal = new Journal();
	const Ref<StateManager> manager = new StateManager();
	manager->enter(new ScriptedState(journal, "A"));
	manager->enter(new ScriptedState(journal, "B"));
	ASSERT_TRUE(manager->beginTransition());
	manager->cancelTransition();
	EXPECT_TRUE(manager->getPending());
	// The lock was given back: another thread can take it.
	bool taken = false;
	// The attempt is made from a second thread because a lock still owned by this one might let
	// its owner in again. What that thread takes it gives back itself, so the manager is free for
	// the destroy below.
	std::thread other([&] { taken = manager->beginTransition(); if (taken) manager->cancelTransition(); });
	// Joining orders the write to taken before the read that follows, which is why a plain bool is
	// enough.
	other.join();
	EXPECT_TRUE(taken);
	manager->destroy();
	const Lines lines = journal->lines();
	// Guards the iterator arithmetic below, which needs two lines. Only those two are compared, so
	// the order in which the states are destroyed afterwards is left open.
	ASSERT_LE(2u, lines.size());
	EXPECT_EQ((Lines{ "enter A", "leave A" }), Lines(lines.begin(), lines.begin() + 2));
	// The pending state B is dropped by destroy as well, not kept for a later transition.
	EXPECT_FALSE(manager->getPending());
}

TEST(UpdateInfoTest, IntervalIsOneMinusTheStepFractionClampedToZeroAndOne)
{
	const float step = 1.0f / 60.0f;
	const float nan = std::numeric_limits<float>::quiet_NaN();
	struct Case
	{
		float simulationTime;
		float stateTime;
		float step;
		float expected;
	};
	// The interval is 1 - (simulationTime - stateTime) / step, clamped. A quarter step past the
	// state gives 1 - 0.25 = 0.75; two steps past gives -1, clamped to 0; a state one step ahead
	// gives 2, clamped to 1. A zero step and a NaN time, for which the division has no useful
	// result, must both give 1.
	const Case cases[] = {
		{ 1.0f, 1.0f, step, 1.0f },
		{ 1.0f + step, 1.0f, step, 0.0f },
		{ 1.0f + step / 4.0f, 1.0f, step, 0.75f },
		{ 1.0f, 1.0f + step, step, 1.0f },
		{ 1.0f + 2.0f * step, 1.0f, step, 0.0f },
		{ 0.0f, 0.0f, 0.0f, 1.0f },
		{ nan, 0.0f, step, 1.0f },
	};
	for (const Case& c : cases)
	{
		UpdateInfo info;
		info.m_simulationTime = c.simulationTime;
		info.m_stateTime = c.stateTime;
		info.m_simulationDeltaTime = c.step;
		// The tolerance absorbs float rounding: an error of about 6e-8 in a sum near 1 grows
		// sixtyfold when divided by the step, to roughly 4e-6.
		EXPECT_NEAR(c.expected, info.getInterval(), 1e-4f) << c.simulationTime << " " << c.stateTime << " " << c.step;
	}
}

TEST(UpdateInfoTest, StartsAtZeroAndCopiesAsAValue)
{
	UpdateInfo info;
	EXPECT_EQ(0.0f, info.getTotalTime());
	EXPECT_EQ(0.0f, info.getStateTime());
	EXPECT_EQ(0.0f, info.getSimulationTime());
	EXPECT_EQ(0.0f, info.getSimulationDeltaTime());
	EXPECT_EQ(0, info.getSimulationFrequency());
	EXPECT_EQ(0.0f, info.getFrameDeltaTime());
	EXPECT_EQ(0u, info.getFrame());
	info.m_totalTime = 3.0f;
	info.m_frame = 7;
	UpdateInfo copy;
	// Assigning to an existing object exercises the assignment operator and not the copy
	// constructor. The original is changed afterwards to show that the copy keeps its own total
	// time of 3.
	copy = info;
	info.m_totalTime = 4.0f;
	EXPECT_EQ(3.0f, copy.getTotalTime());
	EXPECT_EQ(7u, copy.getFrame());
}

TEST(ActionTest, ActionsCarryTheirFlag)
{
	UpdateControl control;
	// A new control starts unpaused; the flag changes only through setPause here.
	EXPECT_FALSE(control.getPause());
	control.setPause(true);
	EXPECT_TRUE(control.getPause());
	EXPECT_TRUE(ActivationAction(true).isActivated());
	EXPECT_FALSE(ActivationAction(false).isActivated());
	EXPECT_TRUE(FullScreenAction(true).isFullScreen());
	EXPECT_FALSE(FullScreenAction(false).isFullScreen());
}

TEST(FrameworkTypeTest, RecordsOfTheFrameworkClasses)
{
	// Rows name their direct base by address, so this one pointer serves each class that derives
	// straight from Object. A class with an interface between, such as StateManager, must give
	// that interface instead.
	const TypeInfo* object = &Object::getClassTypeInfo();
	korvane::test::expectTypeRecords({
		{ IApplication::getClassTypeInfo(), L"palisar.IApplication", object, 0, false },
		{ Application::getClassTypeInfo(), L"palisar.Application", &IApplication::getClassTypeInfo(), 0, false },
		{ IEnvironment::getClassTypeInfo(), L"palisar.IEnvironment", object, 0, false },
		// Its base is korvane.Object, so a type test against palisar.IEnvironment fails.
		{ Environment::getClassTypeInfo(), L"palisar.Environment", object, 0, false },
		{ IServer::getClassTypeInfo(), L"palisar.IServer", object, 0, false },
		{ IAudioServer::getClassTypeInfo(), L"palisar.IAudioServer", &IServer::getClassTypeInfo(), 0, false },
		{ IInputServer::getClassTypeInfo(), L"palisar.IInputServer", &IServer::getClassTypeInfo(), 0, false },
		{ IOnlineServer::getClassTypeInfo(), L"palisar.IOnlineServer", &IServer::getClassTypeInfo(), 0, false },
		{ IPhysicsServer::getClassTypeInfo(), L"palisar.IPhysicsServer", &IServer::getClassTypeInfo(), 0, false },
		{ IRenderServer::getClassTypeInfo(), L"palisar.IRenderServer", &IServer::getClassTypeInfo(), 0, false },
		{ IResourceServer::getClassTypeInfo(), L"palisar.IResourceServer", &IServer::getClassTypeInfo(), 0, false },
		{ IScriptServer::getClassTypeInfo(), L"palisar.IScriptServer", &IServer::getClassTypeInfo(), 0, false },
		{ IWorldServer::getClassTypeInfo(), L"palisar.IWorldServer", &IServer::getClassTypeInfo(), 0, false },
		{ IState::getClassTypeInfo(), L"palisar.IState", object, 0, false },
		{ IStateFactory::getClassTypeInfo(), L"palisar.IStateFactory", object, 0, false },
		{ IStateManager::getClassTypeInfo(), L"palisar.IStateManager", object, 0, false },
		{ StateManager::getClassTypeInfo(), L"palisar.StateManager", &IStateManager::getClassTypeInfo(), 0, false },
		{ IAction::getClassTypeInfo(), L"palisar.IAction", object, 0, false },
		{ ActivationAction::getClassTypeInfo(), L"palisar.ActivationAction", &IAction::getClassTypeInfo(), 0, false },
		{ FullScreenAction::getClassTypeInfo(), L"palisar.FullScreenAction", &IAction::getClassTypeInfo(), 0, false },
		{ ReconfiguredAction::getClassTypeInfo(), L"palisar.ReconfiguredAction", &IAction::getClassTypeInfo(), 0, false },
		{ IUpdateInfo::getClassTypeInfo(), L"palisar.IUpdateInfo", object, 0, false },
		{ UpdateInfo::getClassTypeInfo(), L"palisar.UpdateInfo", &IUpdateInfo::getClassTypeInfo(), 0, false },
		{ IUpdateControl::getClassTypeInfo(), L"palisar.IUpdateControl", object, 0, false },
		{ UpdateControl::getClassTypeInfo(), L"palisar.UpdateControl", &IUpdateControl::getClassTypeInfo(), 0, false },
		{ TargetManagerConnection::getClassTypeInfo(), L"palisar.TargetManagerConnection", object, 0, false },
	});
}
