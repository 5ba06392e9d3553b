#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "Common/LogCapture.h"
#include "Common/TestDatabase.h"
#include "Core/Settings/PropertyFloat.h"
#include "Core/Settings/PropertyInteger.h"
#include "Core/Settings/PropertyString.h"
#include "Core/Thread/Thread.h"
#include "Framework/ApplicationFixture.h"
#include "Framework/IEnvironment.h"
#include "Framework/Launch/DisplayWait.h"
#include "Framework/Launch/LongStep.h"
#include "Framework/RealServers.h"
#include "Framework/ServerFactory.h"
#include "Framework/State/IStateManager.h"
#include "Framework/State/IUpdateControl.h"
#include "Framework/TargetManagerConnection.h"
#include "Platform/D3d9/SystemCall.h"

using namespace korvane;
using namespace palisar;
using palisar::test::ScriptedState;

namespace
{

using Lines = std::vector<std::string>;

constexpr float Step = 1.0f / 60.0f;

class UpdateLoopTest : public palisar::test::ApplicationFixture
{
protected:
	//! Waits for the condition, polling; the ceiling only stops a hang.
	template <typename Condition>
	static bool waitFor(Condition condition)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		while (!condition())
		{
			if (std::chrono::steady_clock::now() > end)
				return false;
			std::this_thread::yield();
		}
		return true;
	}
};

TEST_F(UpdateLoopTest, SixtyUpdatesPerSecondOfStateTimeWhateverTheFrameTime)
{
	setRenderThread(false);
	for (const double frameTime : { 1.0 / 30.0, 1.0 / 60.0, 1.0 / 144.0, 1.0 / 7.0, 0.05, 0.25 })
	{
		SCOPED_TRACE(frameTime);
		journal->clear();
		clock = new palisar::test::ManualClock(frameTime);
		makeApplication();
		Ref<ScriptedState> state;
		ASSERT_TRUE(createWith(state));

		int32_t mostStepsInAFrame = 0;
		int32_t frames = 0;
		float stateTimeBefore = 0.0f;
		while (application->getUpdateInfo().getStateTime() < 10.0f && frames < 10000)
		{
			stateTimeBefore = application->getUpdateInfo().getStateTime();
			const int32_t stepsBefore = servers->physicsManager->steps;
			ASSERT_TRUE(application->update());
			mostStepsInAFrame = std::max(mostStepsInAFrame, servers->physicsManager->steps - stepsBefore);
			++frames;
		}
		const UpdateInfo& info = application->getUpdateInfo();
		const int32_t steps = servers->physicsManager->steps;
		EXPECT_EQ(steps, state->updates.load());
		// The simulation ran up to the state time of the last frame, in whole steps of 1/60 s.
		EXPECT_GE(info.getSimulationTime(), stateTimeBefore);
		EXPECT_LT(info.getSimulationTime() - stateTimeBefore, Step + 1e-4f);
		EXPECT_NEAR(60.0f * info.getSimulationTime(), float(steps), 0.01f);
		EXPECT_NEAR(600.0f, float(steps), 8.0f);
		EXPECT_EQ(60, info.getSimulationFrequency());
		EXPECT_FLOAT_EQ(Step, info.getSimulationDeltaTime());
		// A frame is counted as at most 0.1 s of state time: about six steps at most.
		EXPECT_LE(mostStepsInAFrame, 7);
		EXPECT_EQ(uint64_t(frames), info.getFrame());
		// Physics, then input, then the state, step by step.
		const Lines lines = journal->lines();
		for (size_t i = 0; i < lines.size(); ++i)
		{
			if (lines[i].rfind("update A", 0) == 0)
			{
				ASSERT_TRUE(i > 0 && lines[i - 1] == "physics step") << i;
			}
		}
		application->destroy();
		application = nullptr;
	}
}

TEST_F(UpdateLoopTest, FrameTimeIsClampedAndSmoothed)
{
	setRenderThread(false);
	const double nan = std::numeric_limits<double>::quiet_NaN();
	clock->setSteps({ 0.5, 1.0 / 60.0, 2.0, -1.0, nan, 0.0 });
	Ref<ScriptedState> state;
	ASSERT_TRUE(createWith(state));
	float expected = 0.0f;
	// The first reading counts from the entry of the first state; so the first frame is at most 0.09 s.
	for (const float measured : { 0.1f, 1.0f / 60.0f, 0.1f, 0.0f, 0.1f, 0.0f })
	{
		ASSERT_TRUE(application->update());
		expected = 0.9f * measured + (1.0f - 0.9f) * expected;
		EXPECT_FLOAT_EQ(expected, application->getUpdateInfo().getFrameDeltaTime()) << measured;
	}
}

TEST_F(UpdateLoopTest, PausedStateIsUpdatedOncePerFrameWithoutPhysics)
{
	setRenderThread(false);
	Ref<ScriptedState> state;
	ASSERT_TRUE(createWith(state));
	for (int32_t i = 0; i < 10; ++i)
		ASSERT_TRUE(application->update());
	EXPECT_EQ(10, servers->rumblePlayer->updates);
	EXPECT_EQ(0, servers->rumblePlayer->stops);

	state->onUpdate = [](IStateManager*, IUpdateControl& control, const IUpdateInfo&) {
		control.setPause(true);
		return 0;
	};
	ASSERT_TRUE(application->update());
	const int32_t steps = servers->physicsManager->steps;
	const int32_t updates = state->updates;
	for (int32_t i = 0; i < 5; ++i)
	{
		ASSERT_TRUE(application->update());
		EXPECT_EQ(application->getUpdateInfo().getSimulationTime(), state->stateTimes.back());
		EXPECT_EQ(state->simulationTimes.back(), state->stateTimes.back());
	}
	EXPECT_EQ(steps, servers->physicsManager->steps);
	EXPECT_EQ(updates + 5, state->updates.load());
	EXPECT_EQ(5, servers->rumblePlayer->stops);
	EXPECT_FLOAT_EQ(application->getUpdateInfo().getFrameDeltaTime(), application->getUpdateInfo().getSimulationDeltaTime());
}

TEST_F(UpdateLoopTest, WithoutPhysicsTheStateIsUpdatedOncePerFrame)
{
	setRenderThread(false);
	clock->setSteps({ 0.02 });
	makeApplication({ "", false });
	Ref<ScriptedState> state;
	ASSERT_TRUE(createWith(state));
	for (int32_t i = 0; i < 30; ++i)
		ASSERT_TRUE(application->update());
	EXPECT_EQ(30, state->updates.load());
	EXPECT_EQ(0, servers->physicsManager->steps);
	const UpdateInfo& info = application->getUpdateInfo();
	EXPECT_EQ(int32_t(1.0f / info.getFrameDeltaTime()), info.getSimulationFrequency());
	EXPECT_NEAR(50, info.getSimulationFrequency(), 1);
	EXPECT_EQ(30, servers->sessionManager->updates);
}

TEST_F(UpdateLoopTest, TransitionComesWithTheNextFrameAndResetsTheStateTimes)
{
	setRenderThread(false);
	Ref<ScriptedState> first;
	ASSERT_TRUE(createWith(first));
	for (int32_t i = 0; i < 5; ++i)
		ASSERT_TRUE(application->update());
	const Ref<ScriptedState> second = new ScriptedState(journal, "B");
	first->onUpdate = [&](IStateManager* manager, IUpdateControl&, const IUpdateInfo&) {
		manager->enter(second);
		return 0;
	};
	const UpdateInfo before = application->getUpdateInfo();
	const int32_t updatesBefore = first->updates;
	const size_t builds = first->builtFrames.size();
	ASSERT_TRUE(application->update());
	// The fixed-step loop stopped after the asking update; nothing was built, no time advanced.
	EXPECT_EQ(updatesBefore + 1, first->updates.load());
	EXPECT_EQ(builds, first->builtFrames.size());
	EXPECT_EQ(before.getStateTime(), application->getUpdateInfo().getStateTime());
	EXPECT_EQ(before.getTotalTime(), application->getUpdateInfo().getTotalTime());
	EXPECT_EQ(before.getFrame(), application->getUpdateInfo().getFrame());
	EXPECT_EQ(0u, journal->count("enter B"));

	ASSERT_TRUE(application->update());
	EXPECT_EQ(1u, journal->count("leave A"));
	EXPECT_EQ(1u, journal->count("enter B"));
	const UpdateInfo& after = application->getUpdateInfo();
	// Frame time restarts at 1/60 s and is smoothed with this frame's reading.
	EXPECT_FLOAT_EQ(0.9f * Step + 0.1f * Step, after.getFrameDeltaTime());
	EXPECT_FLOAT_EQ(after.getFrameDeltaTime(), after.getStateTime());
	EXPECT_FLOAT_EQ(before.getTotalTime() + after.getFrameDeltaTime(), after.getTotalTime());
	EXPECT_EQ(before.getFrame() + 1, after.getFrame());
	// The first frame of the new state has no state time to catch up with yet.
	EXPECT_EQ(0, second->updates.load());
	ASSERT_TRUE(application->update());
	EXPECT_EQ(1, second->updates.load());
	EXPECT_EQ(0.0f, second->simulationTimes.front());
}

TEST_F(UpdateLoopTest, BuildResultDecidesWhatIsDrawnButTimeAdvances)
{
	setRenderThread(false);
	Ref<ScriptedState> state;
	ASSERT_TRUE(createWith(state));
	palisar::test::RecordingRenderView& view = *servers->renderSystem->view;
	state->onBuild = [](uint32_t) { return 2; };
	for (int32_t i = 0; i < 3; ++i)
		ASSERT_TRUE(application->update());
	EXPECT_EQ(0, view.presents.load());
	EXPECT_EQ(0, state->renders.load());
	EXPECT_EQ(3u, application->getUpdateInfo().getFrame());
	EXPECT_GT(application->getUpdateInfo().getTotalTime(), 0.0f);

	for (const int32_t result : { 0, 1 })
	{
		state->onBuild = [result](uint32_t) { return result; };
		const int32_t presents = view.presents;
		ASSERT_TRUE(application->update());
		EXPECT_EQ(presents + 1, view.presents.load());
	}
	EXPECT_EQ(2, state->renders.load());
	EXPECT_EQ(2, view.clears.load());
	EXPECT_EQ(7u, view.lastClearMask.load());
}

TEST_F(UpdateLoopTest, WithoutRenderThreadEverythingRunsOnTheMainThreadWithFrameZero)
{
	setRenderThread(false);
	Ref<ScriptedState> state;
	ASSERT_TRUE(createWith(state));
	EXPECT_FALSE(application->hasRenderThread());
	for (int32_t i = 0; i < 9; ++i)
		ASSERT_TRUE(application->update());
	const uint32_t self = Thread::currentId();
	ASSERT_EQ(9u, state->builtFrames.size());
	ASSERT_EQ(9u, state->renderedFrames.size());
	for (size_t i = 0; i < 9; ++i)
	{
		EXPECT_EQ(0u, state->builtFrames[i]);
		EXPECT_EQ(0u, state->renderedFrames[i]);
		EXPECT_EQ(self, state->buildThreads[i]);
		EXPECT_EQ(self, state->renderThreads[i]);
	}
	// Each frame is built, then begun, drawn and ended before the next is built.
	const Lines lines = journal->lines();
	std::vector<std::string> order;
	for (const std::string& line : lines)
	{
		if (line.rfind("build", 0) == 0 || line.rfind("render", 0) == 0)
			order.push_back(line.substr(0, line.rfind(' ')));
		else if (line.rfind("view", 0) == 0)
			order.push_back(line);
	}
	for (size_t i = 0; i + 3 < order.size(); i += 4)
		EXPECT_EQ((Lines{ "build A", "view begin", "render A", "view end" }), Lines(order.begin() + i, order.begin() + i + 4));
}

TEST_F(UpdateLoopTest, RenderThreadDrawsTheFramesTheMainThreadBuiltModuloThree)
{
	Ref<ScriptedState> state;
	ASSERT_TRUE(createWith(state));
	ASSERT_TRUE(application->hasRenderThread());
	constexpr size_t Frames = 12;
	for (size_t i = 0; i < Frames; ++i)
		ASSERT_TRUE(application->update());
	// The last hand-over may still be drawing.
	ASSERT_TRUE(waitFor([&] { return state->renders.load() == int32_t(Frames); }));
	application->destroy();
	application = nullptr;

	const uint32_t self = Thread::currentId();
	ASSERT_EQ(Frames, state->builtFrames.size());
	ASSERT_EQ(Frames, state->renderedFrames.size());
	for (size_t i = 0; i < Frames; ++i)
	{
		EXPECT_EQ(uint32_t(i % 3), state->builtFrames[i]) << i;
		EXPECT_EQ(uint32_t(i % 3), state->renderedFrames[i]) << i;
		EXPECT_EQ(self, state->buildThreads[i]);
		EXPECT_NE(self, state->renderThreads[i]);
		EXPECT_EQ(state->renderThreads[0], state->renderThreads[i]);
	}
	// Frame k is built before frame k is drawn, and frame k+1 is built before frame k+1 is drawn.
	const Lines lines = journal->lines();
	for (size_t i = 0; i < Frames; ++i)
	{
		const std::string frame = std::to_string(i % 3);
		size_t built = 0, drawn = 0, seenBuilds = 0, seenRenders = 0;
		for (size_t j = 0; j < lines.size(); ++j)
		{
			if (lines[j].rfind("build A", 0) == 0 && seenBuilds++ == i)
				built = j;
			if (lines[j].rfind("render A", 0) == 0 && seenRenders++ == i)
				drawn = j;
		}
		EXPECT_LT(built, drawn) << i;
	}
}

TEST_F(UpdateLoopTest, UpdateResultsEndTheLoop)
{
	setRenderThread(false);
	struct Case
	{
		int32_t result;
		bool failed;
	};
	for (const Case& c : { Case{ 2, false }, Case{ -1, true } })
	{
		makeApplication();
		Ref<ScriptedState> state;
		ASSERT_TRUE(createWith(state));
		ASSERT_TRUE(application->update());
		state->onUpdate = [&](IStateManager*, IUpdateControl&, const IUpdateInfo&) { return c.result; };
		EXPECT_FALSE(application->update());
		EXPECT_EQ(1, state->updates.load());
		EXPECT_EQ(c.failed, application->hasFailed());
		application->destroy();
		application = nullptr;
	}
	// Other results go on.
	makeApplication();
	Ref<ScriptedState> state;
	ASSERT_TRUE(createWith(state));
	state->onUpdate = [](IStateManager*, IUpdateControl&, const IUpdateInfo&) { return 1; };
	for (int32_t i = 0; i < 3; ++i)
		EXPECT_TRUE(application->update());
}

TEST_F(UpdateLoopTest, QuitMessageEndsTheLoopWithoutFailure)
{
	setRenderThread(false);
	Ref<ScriptedState> state;
	ASSERT_TRUE(createWith(state));
	ASSERT_TRUE(application->update());
	servers->renderSystem->quit = true;
	EXPECT_FALSE(application->update());
	EXPECT_FALSE(application->hasFailed());
}

TEST_F(UpdateLoopTest, ReconfigurationRunsAtTheNextFrame)
{
	setRenderThread(false);
	Ref<ScriptedState> state;
	ASSERT_TRUE(createWith(state));
	ASSERT_TRUE(application->update());
	journal->clear();
	settings->setProperty<PropertyInteger>(L"Render.MultiSample", 3);
	// Two requests lead to one pass.
	EXPECT_TRUE(application->getEnvironment()->reconfigure());
	EXPECT_TRUE(application->getEnvironment()->reconfigure());
	EXPECT_TRUE(journal->lines().empty());
	korvane::test::LogCapture warnings(log::warning);
	ASSERT_TRUE(application->update());
	const Lines lines = journal->lines();
	ASSERT_LE(5u, lines.size());
	EXPECT_EQ((Lines{ "reconfigure audio", "reconfigure input", "reconfigure render", "reconfigure world",
		"take A palisar.ReconfiguredAction" }), Lines(lines.begin(), lines.begin() + 5));
	EXPECT_EQ(4, settings->getProperty<PropertyInteger>(L"Render.MultiSample", 0));
	EXPECT_EQ(1u, warnings.lines().size());
	journal->clear();
	ASSERT_TRUE(application->update());
	EXPECT_EQ(0u, journal->linesStartingWith("reconfigure").size());
}

TEST_F(UpdateLoopTest, FailedReconfigurationEndsTheRun)
{
	setRenderThread(false);
	makeApplication({ "", true, true });
	Ref<ScriptedState> state;
	ASSERT_TRUE(createWith(state));
	application->getEnvironment()->reconfigure();
	EXPECT_FALSE(application->update());
	EXPECT_TRUE(application->hasFailed());
	// The pass with the restored settings fails as well.
	EXPECT_EQ((Lines{ "reconfigure audio", "reconfigure input", "reconfigure render", "reconfigure audio", "reconfigure input", "reconfigure render" }),
		journal->linesStartingWith("reconfigure"));
	EXPECT_EQ(0u, journal->count("take A palisar.ReconfiguredAction"));
}

// A pass that fails once puts the values of the last working pass back (a key that was missing
// goes again), applies them, and the run goes on; keys no pass applies keep what was written.
TEST_F(UpdateLoopTest, FailedReconfigurationRestoresTheWorkingSettings)
{
	setRenderThread(false);
	settings->setProperty<PropertyInteger>(L"Render.DisplayMode/Width", 1024);
	settings->setProperty<PropertyFloat>(L"Audio.MasterVolume", 0.5f);
	palisar::test::TestServerOptions options;
	options.failReconfigureTimes = 1;
	makeApplication(options);
	Ref<ScriptedState> state;
	ASSERT_TRUE(createWith(state));

	settings->setProperty<PropertyInteger>(L"Render.DisplayMode/Width", 800);
	settings->setProperty<PropertyInteger>(L"Render.DisplayMode/Height", 600);
	settings->setProperty<PropertyFloat>(L"Audio.MasterVolume", 0.25f);
	settings->setProperty<PropertyString>(L"Palisar.Database", L"unchanged by a reconfiguration");
	korvane::test::LogCapture warnings(log::warning);
	application->getEnvironment()->reconfigure();
	EXPECT_TRUE(application->update());
	EXPECT_FALSE(application->hasFailed());
	EXPECT_EQ((Lines{ "reconfigure audio", "reconfigure input", "reconfigure render", "reconfigure audio", "reconfigure input",
				  "reconfigure render", "reconfigure world" }),
		journal->linesStartingWith("reconfigure"));
	EXPECT_EQ(1u, journal->count("take A palisar.ReconfiguredAction"));
	EXPECT_EQ(1024, settings->getProperty<PropertyInteger>(L"Render.DisplayMode/Width", 0));
	EXPECT_FALSE(settings->getProperty(L"Render.DisplayMode/Height"));
	EXPECT_FLOAT_EQ(0.5f, settings->getProperty<PropertyFloat>(L"Audio.MasterVolume", 0.0f));
	EXPECT_EQ(L"unchanged by a reconfiguration", settings->getProperty<PropertyString>(L"Palisar.Database"));
	EXPECT_EQ((std::vector<std::wstring>{ L"Reconfiguration failed; previous settings restored" }), warnings.lines());

	// The restored values are the working ones now: a later pass that fails goes back to them.
	journal->clear();
	application->getEnvironment()->reconfigure();
	EXPECT_TRUE(application->update());
	EXPECT_EQ(4u, journal->linesStartingWith("reconfigure").size());
}

// The settings a reconfiguration applied reach the keeper in the frame that applies them, before the
// state remakes what it draws with them, so they can be stored before that; a pass that fails and
// is put back hands nothing over.
TEST_F(UpdateLoopTest, AppliedSettingsReachTheKeeperBeforeTheStateHearsOfThem)
{
	struct Case
	{
		const char* what;
		int32_t failTimes;
		Lines expected;
	};
	const Case cases[] = {
		{ "applied", 0, { "reconfigure world", "kept 0.25", "take A palisar.ReconfiguredAction" } },
		{ "failed and put back", 1, { "reconfigure world", "take A palisar.ReconfiguredAction" } },
	};
	setRenderThread(false);
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		journal->clear();
		settings->setProperty<PropertyFloat>(L"Audio.MasterVolume", 0.5f);
		palisar::test::TestServerOptions options;
		options.failReconfigureTimes = c.failTimes;
		makeApplication(options);
		Ref<ScriptedState> state;
		ASSERT_TRUE(createWith(state));
		application->setSettingsKeeper([&](const Settings& kept) {
			journal->note("kept " + std::to_string(kept.getProperty<PropertyFloat>(L"Audio.MasterVolume", 0.0f)).substr(0, 4));
		});
		ASSERT_TRUE(application->update());
		EXPECT_EQ(0u, journal->linesStartingWith("kept").size());

		settings->setProperty<PropertyFloat>(L"Audio.MasterVolume", 0.25f);
		application->getEnvironment()->reconfigure();
		ASSERT_TRUE(application->update());
		Lines seen;
		for (const std::string& line : journal->lines())
		{
			if (line == "reconfigure world" || line.rfind("kept", 0) == 0 || line.rfind("take", 0) == 0)
				seen.push_back(line);
		}
		EXPECT_EQ(c.expected, seen);
		application->destroy();
		application = nullptr;
	}
}

// The steps of the main thread that take long and then reach the next message pump by themselves
// are marked as such, for the watcher of a terminate request: the start (with the first state's
// entry), a transition, a reconfiguration with the state's answer. A frame is none.
TEST_F(UpdateLoopTest, TheStartATransitionAndAReconfigurationAreLongStepsAndAFrameIsNone)
{
	setRenderThread(false);
	Ref<ScriptedState> second = new ScriptedState(journal, "B");
	const auto noteStep = [&](const std::string& what) { journal->note(what + (isInLongStep() ? " in a long step" : " outside")); };
	makeApplication();
	Ref<ScriptedState> first = new ScriptedState(journal, "A");
	first->onEnter = [&] { noteStep("enter A"); };
	first->onUpdate = [&](IStateManager* stateManager, IUpdateControl&, const IUpdateInfo&) {
		noteStep("update A");
		stateManager->enter(second);
		return int32_t(IState::UrOk);
	};
	second->onEnter = [&] { noteStep("enter B"); };
	second->onTake = [&](const IAction*) { noteStep("take B"); };
	second->onUpdate = [&](IStateManager*, IUpdateControl&, const IUpdateInfo&) {
		noteStep("update B");
		return int32_t(IState::UrOk);
	};
	const Ref<palisar::test::TestStateFactory> factory = new palisar::test::TestStateFactory(journal, first);
	ASSERT_TRUE(application->create(settings, factory));
	EXPECT_FALSE(isInLongStep());
	for (int32_t frame = 0; frame < 100 && second->updates.load() == 0; ++frame)
		ASSERT_TRUE(application->update());
	ASSERT_GT(second->updates.load(), 0);
	application->getEnvironment()->reconfigure();
	ASSERT_TRUE(application->update());
	EXPECT_FALSE(isInLongStep());

	Lines seen;
	for (const std::string& line : journal->lines())
	{
		if (line.find(" in a long step") != std::string::npos || line.find(" outside") != std::string::npos)
			seen.push_back(line);
	}
	ASSERT_LE(4u, seen.size());
	EXPECT_EQ((Lines{ "enter A in a long step", "update A outside", "enter B in a long step", "update B outside" }),
		Lines(seen.begin(), seen.begin() + 4));
	EXPECT_EQ(1u, journal->count("take B in a long step"));
	EXPECT_EQ(0u, journal->count("take B outside"));
	EXPECT_EQ(0u, journal->count("update B in a long step"));
	// The hooks hold this test's locals.
	application->destroy();
	application = nullptr;
}

TEST_F(UpdateLoopTest, ActivationAndFullScreenChangesAreSentOnce)
{
	setRenderThread(false);
	Ref<ScriptedState> state;
	ASSERT_TRUE(createWith(state));
	palisar::test::RecordingRenderView& view = *servers->renderSystem->view;
	ASSERT_TRUE(application->update());
	EXPECT_EQ(0u, journal->linesStartingWith("take").size());
	view.active = false;
	view.fullScreen = true;
	ASSERT_TRUE(application->update());
	ASSERT_TRUE(application->update());
	view.active = true;
	ASSERT_TRUE(application->update());
	EXPECT_EQ((Lines{ "take A palisar.ActivationAction off", "take A palisar.FullScreenAction on", "take A palisar.ActivationAction on" }),
		journal->linesStartingWith("take"));
}

TEST_F(UpdateLoopTest, DatabaseThreadReportsTheFrameRateToTheTargetManager)
{
	const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
	ASSERT_GE(listener, 0);
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
	ASSERT_EQ(0, ::listen(listener, 1));
	socklen_t length = sizeof(address);
	ASSERT_EQ(0, ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));

	setRenderThread(false);
	settings->setProperty<PropertyString>(L"Palisar.TargetManager/Host", L"127.0.0.1");
	settings->setProperty<PropertyInteger>(L"Palisar.TargetManager/Port", ntohs(address.sin_port));
	settings->setProperty<PropertyBoolean>(L"Palisar.DatabaseThread", true);
	korvane::test::LogCapture info(log::info);
	Ref<ScriptedState> state;
	ASSERT_TRUE(createWith(state));
	ASSERT_TRUE(application->getTargetManagerConnection());
	EXPECT_TRUE(application->hasDatabaseThread());
	EXPECT_EQ(L"Connnection to target manager established successfully", info.lines().front());
	for (int32_t i = 0; i < 30; ++i)
		ASSERT_TRUE(application->update());
	const float frameRate = application->getFrameRate();
	EXPECT_FLOAT_EQ(frameRate, application->getTargetManagerConnection()->getFrameRate());
	EXPECT_GT(frameRate, 0.0f);

	const int peer = ::accept(listener, nullptr, nullptr);
	ASSERT_GE(peer, 0);
	// Records come every 100 ms; wait for two with a generous ceiling.
	std::vector<uint8_t> bytes;
	while (bytes.size() < 8)
	{
		pollfd ready = { peer, POLLIN, 0 };
		ASSERT_GT(::poll(&ready, 1, 20000), 0);
		uint8_t buffer[64];
		const ssize_t count = ::recv(peer, buffer, sizeof(buffer), 0);
		ASSERT_GT(count, 0);
		bytes.insert(bytes.end(), buffer, buffer + count);
	}
	application->destroy();
	application = nullptr;
	::close(peer);
	::close(listener);

	// Each record is the rate as a little-endian single.
	const uint32_t bits = uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16 | uint32_t(bytes[7]) << 24;
	float record = 0.0f;
	std::memcpy(&record, &bits, sizeof(record));
	EXPECT_FLOAT_EQ(frameRate, record);
}

TEST_F(UpdateLoopTest, UnreachableTargetManagerOnlyWarns)
{
	setRenderThread(false);
	settings->setProperty<PropertyString>(L"Palisar.TargetManager/Host", L"127.0.0.1");
	// Port 1 on the loopback has no listener.
	settings->setProperty<PropertyInteger>(L"Palisar.TargetManager/Port", 1);
	korvane::test::LogCapture errors(log::error);
	korvane::test::LogCapture warnings(log::warning);
	Ref<ScriptedState> state;
	ASSERT_TRUE(createWith(state));
	EXPECT_FALSE(application->getTargetManagerConnection());
	EXPECT_EQ((std::vector<std::wstring>{ L"Unable to connect to target manager" }), errors.lines());
	EXPECT_EQ((std::vector<std::wstring>{ L"Unable to connect to Target Manager; unable to debug" }), warnings.lines());
}

/*! A first state whose frames from the given one on are drawn by `slowFrame` (until it returns),
 * and which asks for the state "B" once `leave` is set.
 */
struct SlowFrame
{
	std::atomic<bool> release{ false };
	std::atomic<bool> leave{ false };
	std::atomic<uint32_t> renderCalls{ 0 };
	Ref<ScriptedState> second;

	// A test that failed still frees the render thread, so that the application can stop it.
	~SlowFrame() { letGo(); }

	void arm(ScriptedState* first, Ref<palisar::test::Journal> journal, uint32_t slowFrom, std::function<void(SlowFrame&)> slowFrame)
	{
		second = new ScriptedState(journal, "B");
		first->onRender = [this, slowFrom, slowFrame](uint32_t) {
			if (renderCalls++ >= slowFrom)
				slowFrame(*this);
		};
		first->onUpdate = [this](IStateManager* manager, IUpdateControl&, const IUpdateInfo&) {
			if (leave.load())
				manager->enter(second);
			return 0;
		};
	}

	//! Blocked on something that does not come, as a deadlocked thread is.
	static void block(SlowFrame& frame) { frame.release.wait(false); }

	//! Working all along, as a thread compiling programs on a loaded machine is.
	static void work(SlowFrame& frame)
	{
		while (!frame.release.load())
		{
		}
	}

	void letGo()
	{
		release = true;
		release.notify_all();
	}
};

//! Frames that the render thread has drawn, then the one it does not finish, handed over.
constexpr uint32_t FramesBeforeTheSlowOne = 12;

// Past a state's first frames, with a frame in the render thread that does not move on: no step
// of its frame and no processor time. The transition gives up after the one wait.
TEST_F(UpdateLoopTest, StuckRenderThreadEndsTheRunAtTheTransition)
{
	Ref<ScriptedState> first;
	ASSERT_TRUE(createWith(first));
	ASSERT_TRUE(application->hasRenderThread());
	SlowFrame slow;
	slow.arm(first, journal, FramesBeforeTheSlowOne, SlowFrame::block);
	for (uint32_t i = 0; i < FramesBeforeTheSlowOne; ++i)
	{
		ASSERT_TRUE(application->update());
		ASSERT_TRUE(waitFor([&] { return first->renders.load() == int32_t(i + 1); }));
	}
	ASSERT_TRUE(application->update());
	ASSERT_TRUE(waitFor([&] { return slow.renderCalls.load() > FramesBeforeTheSlowOne; }));
	slow.leave = true;
	ASSERT_TRUE(application->update());
	korvane::test::LogCapture errors(log::error);
	EXPECT_FALSE(application->update());
	EXPECT_TRUE(application->hasFailed());
	EXPECT_EQ((std::vector<std::wstring>{ L"Unable to synchronize render thread; render thread seems to be stuck" }), errors.lines());
	EXPECT_EQ(0u, journal->count("enter B"));
	slow.letGo();
	application->destroy();
	application = nullptr;
	EXPECT_EQ(1u, journal->count("leave A"));
}

// Past a state's first frames, a frame that takes seconds is waited for over as many frames as it
// takes, then the transition comes: one that works all along in the state's render (a loaded
// machine, programs compiled within one call), and one that waits in present while the driver's
// own threads draw (no step and no processor time of the render thread).
class SlowFrameTest : public UpdateLoopTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(SlowFrameTest, TransitionWaitsForASlowFrameThatMakesProgressAtEveryTransition)
{
	const bool inPresent = GetParam();
	Ref<ScriptedState> first;
	ASSERT_TRUE(createWith(first));
	ASSERT_TRUE(application->hasRenderThread());
	SlowFrame slow;
	if (inPresent)
	{
		slow.arm(first, journal, FramesBeforeTheSlowOne, [](SlowFrame&) {});
		servers->renderSystem->view->onPresent = [&slow] {
			if (slow.renderCalls.load() > FramesBeforeTheSlowOne)
				SlowFrame::block(slow);
		};
	}
	else
		slow.arm(first, journal, FramesBeforeTheSlowOne, SlowFrame::work);
	for (uint32_t i = 0; i < FramesBeforeTheSlowOne; ++i)
	{
		ASSERT_TRUE(application->update());
		ASSERT_TRUE(waitFor([&] { return first->renders.load() == int32_t(i + 1); }));
	}
	ASSERT_TRUE(application->update());
	ASSERT_TRUE(waitFor([&] { return slow.renderCalls.load() > FramesBeforeTheSlowOne; }));
	slow.leave = true;
	ASSERT_TRUE(application->update());

	// Each frame waits its second for the render thread, sees it making progress, and gives the
	// transition to the next frame: three seconds and more in all.
	korvane::test::LogCapture errors(log::error);
	korvane::test::LogCapture infos(log::info);
	for (int32_t i = 0; i < 3; ++i)
	{
		ASSERT_TRUE(application->update()) << errors.lines().size();
		EXPECT_EQ(0u, journal->count("enter B"));
	}
	EXPECT_FALSE(application->hasFailed());
	EXPECT_EQ((std::vector<std::wstring>{ L"Render thread still drawing a frame; waiting for it" }), infos.lines());

	slow.letGo();
	ASSERT_TRUE(waitFor([&] { return first->renders.load() == int32_t(FramesBeforeTheSlowOne + 1); }));
	ASSERT_TRUE(application->update());
	EXPECT_EQ(1u, journal->count("leave A"));
	EXPECT_EQ(1u, journal->count("enter B"));
	EXPECT_TRUE(errors.lines().empty());
	EXPECT_FALSE(application->hasFailed());
	servers->renderSystem->view->onPresent = nullptr;
}

INSTANTIATE_TEST_SUITE_P(WorkingOrPresenting, SlowFrameTest, ::testing::Bool(),
	[](const ::testing::TestParamInfo<bool>& info) { return info.param ? "WaitingInPresent" : "WorkingInRender"; });

// A quit that comes while a transition waits for a working first frame ends the run without a failure.
TEST_F(UpdateLoopTest, QuitWhileATransitionWaitsForAFirstFrameEndsWithoutFailure)
{
	Ref<ScriptedState> first;
	ASSERT_TRUE(createWith(first));
	SlowFrame slow;
	slow.arm(first, journal, 0, SlowFrame::work);
	slow.leave = true;
	ASSERT_TRUE(application->update());
	ASSERT_TRUE(application->update());
	korvane::test::LogCapture errors(log::error);
	ASSERT_TRUE(application->update());
	servers->renderSystem->quit = true;
	EXPECT_FALSE(application->update());
	EXPECT_FALSE(application->hasFailed());
	EXPECT_TRUE(errors.lines().empty());
	slow.letGo();
	application->destroy();
	application = nullptr;
	EXPECT_EQ(0u, journal->count("enter B"));
	EXPECT_EQ(1u, journal->count("leave A"));
}

/*! Holds the render thread inside one kind of call into the display or the driver, as a starved X
 * server does: the first such call on another thread than the test's, once armed, waits until let go
 * and spends no processor time.
 */
struct SystemCallHold
{
	static inline std::atomic<int32_t> kind{ -1 };
	static inline std::atomic<bool> held{ false };
	static inline std::atomic<bool> release{ false };
	static inline std::thread::id testThread;

	static void hook(d3d9::SystemCallKind called)
	{
		if (std::this_thread::get_id() == testThread || int32_t(called) != kind.load())
			return;
		int32_t armed = int32_t(called);
		if (!kind.compare_exchange_strong(armed, -1))
			return;
		held = true;
		held.notify_all();
		release.wait(false);
	}

	static void arm(d3d9::SystemCallKind called)
	{
		testThread = std::this_thread::get_id();
		held = false;
		release = false;
		kind = int32_t(called);
		d3d9::setSystemCallHook(&SystemCallHold::hook);
	}

	static void letGo()
	{
		kind = -1;
		release = true;
		release.notify_all();
	}
};

}

namespace korvane::d3d9
{

void PrintTo(SystemCallKind kind, std::ostream* out)
{
	*out << (kind == SystemCallKind::ReleaseContext ? "releasing the context" : "binding the context");
}

}

namespace
{

// The render thread of the real render system held for three seconds inside a call into the display
// other than present (binding its context at begin, releasing it at end, as XSync does on a starved
// X server): each frame's wait sees it waiting on the system, the transition comes once it is let go,
// and nothing is taken for stuck.
class RenderThreadInSystemCallTest : public palisar::test::MachineApplicationTest<::testing::TestWithParam<d3d9::SystemCallKind>>
{
protected:
	void TearDown() override
	{
		SystemCallHold::letGo();
		d3d9::setSystemCallHook(nullptr);
		MachineApplicationTest::TearDown();
	}

	Ref<palisar::test::Journal> journal = new palisar::test::Journal();
};

TEST_P(RenderThreadInSystemCallTest, TransitionWaitsForARenderThreadHeldThreeSecondsInTheCall)
{
	Ref<Settings> settings = palisar::test::machineSettings(content.connectionString(), true);
	application = new Application(new ServerFactory());
	Ref<ScriptedState> first = new ScriptedState(journal, "A");
	const Ref<palisar::test::TestStateFactory> factory = new palisar::test::TestStateFactory(journal, first);
	ASSERT_TRUE(application->create(settings, factory));
	ASSERT_TRUE(application->hasRenderThread());
	SlowFrame slow;
	slow.arm(first, journal, std::numeric_limits<uint32_t>::max(), [](SlowFrame&) {});
	auto framesUntil = [&](auto condition) {
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (!condition())
		{
			if (std::chrono::steady_clock::now() > end || !application->update())
				return false;
		}
		return true;
	};
	ASSERT_TRUE(framesUntil([&] { return first->renders.load() >= 3; }));

	SystemCallHold::arm(GetParam());
	ASSERT_TRUE(framesUntil([&] { return SystemCallHold::held.load(); }));
	slow.leave = true;
	ASSERT_TRUE(application->update());
	// The watcher of a terminate request is shown the render thread inside the call all along.
	const uint32_t heldCalls = palisar::displayCalls();
	EXPECT_EQ(1u, heldCalls & 1u);

	korvane::test::LogCapture errors(log::error);
	korvane::test::LogCapture infos(log::info);
	const auto heldSince = std::chrono::steady_clock::now();
	while (std::chrono::steady_clock::now() - heldSince < std::chrono::seconds(3))
	{
		ASSERT_TRUE(application->update()) << errors.lines().size();
		ASSERT_EQ(0u, journal->count("enter B"));
	}
	EXPECT_EQ((std::vector<std::wstring>{ L"Render thread still drawing a frame; waiting for it" }), infos.lines());
	EXPECT_EQ(heldCalls, palisar::displayCalls());

	SystemCallHold::letGo();
	ASSERT_TRUE(framesUntil([&] { return journal->count("enter B") == 1; }));
	EXPECT_EQ(1u, journal->count("leave A"));
	EXPECT_TRUE(errors.lines().empty());
	EXPECT_FALSE(application->hasFailed());
	// Its counter goes with the thread.
	application->destroy();
	application = nullptr;
	EXPECT_EQ(0u, palisar::displayCalls());
}

INSTANTIATE_TEST_SUITE_P(BindingOrReleasingItsContext, RenderThreadInSystemCallTest,
	::testing::Values(d3d9::SystemCallKind::ReleaseContext, d3d9::SystemCallKind::MakeCurrent),
	[](const ::testing::TestParamInfo<d3d9::SystemCallKind>& info) {
		return info.param == d3d9::SystemCallKind::ReleaseContext ? "ReleasingItsContext" : "BindingItsContext";
	});

}
