#include "Framework/Application.h"

#include <pthread.h>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Core/Assert.h"
#include "Core/Guid.h"
#include "Core/Log/Log.h"
#include "Core/Settings/Settings.h"
#include "Core/Thread/FunctorMember.h"
#include "Core/Thread/ScopedLock.h"
#include "Core/Thread/Thread.h"
#include "Core/Thread/ThreadManager.h"
#include "Core/Timer/FrameBudget.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "Framework/Environment.h"
#include "Framework/SettingsKeys.h"
#include "Framework/SettingsValidation.h"
#include "Framework/IClock.h"
#include "Framework/IServerFactory.h"
#include "Framework/Launch/DisplayWait.h"
#include "Framework/Launch/LongStep.h"
#include "Framework/State/ActivationAction.h"
#include "Framework/State/FullScreenAction.h"
#include "Framework/State/IStateFactory.h"
#include "Framework/State/ReconfiguredAction.h"
#include "Framework/State/StateManager.h"
#include "Framework/StoredTypes.h"
#include "Framework/TargetManagerConnection.h"
#include "Framework/TimerClock.h"
#include "Input/InputSystem.h"
#include "Input/Rumble/RumbleEffectPlayer.h"
#include "Net/Network.h"
#include "Online/ISessionManager.h"
#include "Physics/PhysicsManager.h"
#include "Platform/D3d9/SystemCall.h"
#include "Render/IRenderSystem.h"
#include "Render/IRenderView.h"
#include "Resource/IResourceManager.h"

using namespace korvane;

namespace palisar
{
namespace
{

constexpr float MaxFrameTime = 0.1f;

/*! Seconds of the main thread's processor time that every call into scripts of one frame shares, over
 * its state change, its catch-up steps and the movies' frames: as long as one script call may take, so
 * no call is cut shorter than its own limit by the frame unless others took part of it.
 */
constexpr double ScriptTimePerFrame = 2.0;
constexpr float FrameTimeSmoothing = 0.9f;
constexpr int32_t RenderThreadTimeout = 1000;
// Processor time a working render thread spends in a wait for it (ns); a blocked one spends next to none.
constexpr int64_t RenderWorkPerWait = 10000000;
constexpr int32_t RenderWaitSlice = 100;
constexpr int32_t DatabasePollSlices = 5;
const render::Color4f FrameClearColor = {};

bool endsProgram(int32_t result)
{
	return result == IState::UrExit || result == IState::UrFailed;
}

//! The game only reads its content: a file the player cannot write still opens, and nothing is written by mistake.
std::wstring readOnlyContent(const std::wstring& connectionString)
{
	// The first occurrence of a key wins, so a connection string that asks for writing keeps it.
	if (connectionString.empty() || db::ConnectionString(connectionString).have(L"readOnly"))
		return connectionString;
	return connectionString + L";readOnly=true";
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.Application", Application, IApplication)

Application::Application(IServerFactory* serverFactory, IClock* clock)
	: m_serverFactory(serverFactory)
	, m_clock(clock ? clock : static_cast<IClock*>(new TimerClock()))
{
}

Application::~Application()
{
	// Only a failed create gets here with a thread still running.
	stopThread(m_threadRender);
	stopThread(m_threadDatabase);
	if (m_networkInitialized)
		net::Network::finalize();
}

bool Application::create(Settings* settings, IStateFactory* stateFactory)
{
	if (!settings)
		return false;
	// Opening the content, making the window and the first state take seconds on a slow machine.
	const LongStep step;
	// Hand-edited files reach the servers too: the keys the options screen writes are checked first.
	validateWrittenSettings(*settings);
	validateStartSettings(*settings);

	if (!net::Network::initialize())
	{
		log::error << L"Application failed; unable to initialize network" << Endl;
		return false;
	}
	m_networkInitialized = true;

	const std::wstring targetManagerHost = keys::TargetManagerHost.read(*settings);
	const int32_t targetManagerPort = keys::TargetManagerPort.read(*settings);
	if (!targetManagerHost.empty() && targetManagerPort != 0)
	{
		m_targetManagerConnection = new TargetManagerConnection();
		if (!m_targetManagerConnection->connect(targetManagerHost, targetManagerPort))
		{
			log::warning << L"Unable to connect to Target Manager; unable to debug" << Endl;
			m_targetManagerConnection = nullptr;
		}
	}

	registerStoredTypes();

	m_database = new db::Database();
	const std::wstring connectionString = keys::Database.read(*settings);
	if (!m_database->open(db::ConnectionString(readOnlyContent(connectionString))))
	{
		log::error << L"Application failed; unable to open database \"" << connectionString << L"\"" << Endl;
		return false;
	}

	m_stateManager = new StateManager();

	if (!createServers(settings))
		return false;

	m_environment = new Environment(settings, m_database, m_audioServer, m_inputServer, m_onlineServer,
		m_physicsServer, m_renderServer, m_resourceServer, m_scriptServer, m_worldServer);

	// This order gives the resource manager's factory list its order: a type listed by two
	// factories is served by the earlier one.
	IServer* const resourceFactoryOrder[] = { m_audioServer, m_inputServer, m_physicsServer, m_renderServer,
		m_resourceServer, m_scriptServer, m_worldServer };
	for (IServer* server : resourceFactoryOrder)
		server->createResourceFactories(m_environment);
	m_physicsServer->createEntityFactories(m_environment);
	m_worldServer->createEntityFactories(m_environment);

	if (keys::DatabaseThread.read(*settings))
		startThread(m_threadDatabase, &Application::threadDatabase, L"Database events");

	const Ref<IState> state = stateFactory ? stateFactory->create(m_environment) : nullptr;
	if (!state)
	{
		log::error << L"Application failed; unable to create initial state" << Endl;
		// It reads the database and the resource manager, which go with the application.
		stopThread(m_threadDatabase);
		return false;
	}

	log::info << L"Application started successfully; enter initial state..." << Endl;
	m_clock->start();
	m_stateManager->enter(state);
	if (render::IRenderView* view = m_renderServer->getRenderView())
		m_lastFullScreen = view->isFullScreen();

	log::info << L"Initial state ready; enter main loop..." << Endl;

	if (keys::RenderThread.read(*settings))
	{
		// The render loop sets the finish signal as soon as it runs.
		if (startThread(m_threadRender, &Application::threadRender, L"Render") && m_signalRenderFinish.wait(RenderThreadTimeout))
			log::info << L"Render thread started successfully" << Endl;
		else
			log::warning << L"Unable to synchronize render thread" << Endl;
	}
	m_running = true;
	return true;
}

bool Application::createServers(Settings* settings)
{
	if (!m_serverFactory)
	{
		log::error << L"Application failed; no servers to create" << Endl;
		return false;
	}
	// Each server writes its own line when it fails.
	if (!(m_onlineServer = m_serverFactory->createOnlineServer(settings)))
		return false;
	if (!(m_resourceServer = m_serverFactory->createResourceServer()))
		return false;
	if (!(m_renderServer = m_serverFactory->createRenderServer(settings)))
		return false;
	if (!(m_inputServer = m_serverFactory->createInputServer(settings)))
		return false;
	if (!(m_audioServer = m_serverFactory->createAudioServer(settings)))
		return false;
	if (!(m_physicsServer = m_serverFactory->createPhysicsServer(settings)))
		return false;
	if (!(m_scriptServer = m_serverFactory->createScriptServer(settings)))
		return false;
	if (!(m_worldServer = m_serverFactory->createWorldServer(settings, m_renderServer, m_resourceServer)))
		return false;
	return true;
}

void Application::destroy()
{
	m_running = false;
	// The clock of an ended thread may be another's.
	m_renderClockKnown = false;
	stopThread(m_threadRender);
	stopThread(m_threadDatabase);
	// A frame handed over but never drawn still holds its state.
	m_stateRender = nullptr;

	if (m_stateManager)
	{
		// The last state's leave calls its scripts as a state change does: within one frame's script time.
		FrameBudget::Frame scriptTime(ScriptTimePerFrame, &m_scriptTurns);
		scriptTime.budget().forgetTurns();
		m_stateManager->destroy();
		m_stateManager = nullptr;
	}

	// What the states left behind goes while the servers whose objects it holds are still there:
	// cached resources (scenes with their entities, sounds, textures) here, the entities of the
	// last build with the world server, which goes first.
	if (resource::IResourceManager* resourceManager = m_resourceServer ? m_resourceServer->getResourceManager() : nullptr)
		resourceManager->flush();

	destroyAndRelease(m_worldServer);
	destroyAndRelease(m_scriptServer);
	destroyAndRelease(m_renderServer);
	destroyAndRelease(m_physicsServer);
	destroyAndRelease(m_onlineServer);
	destroyAndRelease(m_inputServer);
	destroyAndRelease(m_audioServer);

	m_environment = nullptr;

	if (m_database)
	{
		m_database->close();
		m_database = nullptr;
	}
}

void Application::setSettingsKeeper(std::function<void(const Settings&)> keeper)
{
	if (m_environment)
		m_environment->setSettingsKeeper(std::move(keeper));
}

void Application::setEndNotice(std::function<void()> notice)
{
	if (m_environment)
		m_environment->setEndNotice(std::move(notice));
}

Ref<IEnvironment> Application::getEnvironment()
{
	return Ref<IEnvironment>(m_environment.ptr());
}

Ref<IStateManager> Application::getStateManager()
{
	return Ref<IStateManager>(m_stateManager.ptr());
}

TargetManagerConnection* Application::getTargetManagerConnection() const
{
	return m_targetManagerConnection;
}

bool Application::startThread(Thread*& thread, void (Application::*body)(), const wchar_t* name)
{
	Functor* functor = bindFunctor(this, body);
	if (!functor)
		return false;
	thread = ThreadManager::getInstance().create(functor, name, -1);
	if (!thread->start())
	{
		ThreadManager::getInstance().destroy(thread);
		thread = nullptr;
		return false;
	}
	return true;
}

void Application::stopThread(Thread*& thread)
{
	if (!thread)
		return;
	thread->stop();
	ThreadManager::getInstance().destroy(thread);
	thread = nullptr;
}

// ---- One frame ---------------------------------------------------------------------------------

bool Application::update()
{
	ScopedLock lockUpdate(m_lockUpdate);
	// Only a created application has frames to run.
	if (!m_running)
		return false;

	/* Every call into scripts from here to the frame's end shares its script time: a state change
	 * (the leaving state's last events, the entered state's first ones), the actions sent to the state,
	 * its steps, its build and the movies drawn in it. Calls that do not fit are refused as in any
	 * frame, and the states treat them as they do a script that fails (GameState).
	 */
	FrameBudget::Frame scriptTime(ScriptTimePerFrame, &m_scriptTurns);

	render::IRenderSystem* renderSystem = m_renderServer ? m_renderServer->getRenderSystem() : nullptr;
	if (renderSystem && !renderSystem->handleMessages())
		return false;

	if (m_environment && m_environment->isReconfigurePending())
	{
		// The state remakes what it draws with the new settings: seconds on a slow machine.
		const LongStep step;
		ScopedLock lockRender(m_lockRender);
		if (!m_environment->reconfigureServers())
		{
			log::error << L"Application failed; unable to reconfigure" << Endl;
			m_failed = true;
			return false;
		}
		if (const Ref<IState> current = m_stateManager->getCurrent())
		{
			const ReconfiguredAction action;
			current->take(&action);
		}
	}

	if (online::ISessionManager* sessionManager = m_onlineServer ? m_onlineServer->getSessionManager() : nullptr)
		sessionManager->update();

	if (m_stateManager->beginTransition())
	{
		bool finished = true;
		if (m_threadRender && !waitForRenderThread(finished))
		{
			m_stateManager->cancelTransition();
			m_failed = true;
			return false;
		}
		if (!finished)
		{
			// Tried again with the next frame, which still takes the window's messages, so a quit
			// is not held up by the wait.
			m_stateManager->cancelTransition();
			return true;
		}
		// The states leave and enter: a screen's resources are made, seconds on a slow machine. The
		// scripts that waited for their turn belong to the state that leaves.
		const LongStep step;
		ScopedLock lockRender(m_lockRender);
		KORVANE_ASSERT(m_stateRender == 0);
		scriptTime.budget().forgetTurns();
		m_stateManager->performTransition();
		// What the state change could not run is not made again: nothing waits for a turn.
		scriptTime.budget().forgetTurns();
		m_updateInfo.m_frameDeltaTime = SimulationStep;
		m_updateInfo.m_simulationTime = 0.0f;
		m_updateInfo.m_stateTime = 0.0f;
		m_lastActivated = true;
	}

	const Ref<IState> state = m_stateManager->getCurrent();
	if (!state)
		return true;

	if (render::IRenderView* view = m_renderServer ? m_renderServer->getRenderView() : nullptr)
	{
		const bool activated = view->isActive();
		if (activated != m_lastActivated)
		{
			const ActivationAction action(activated);
			state->take(&action);
			m_lastActivated = activated;
		}
		const bool fullScreen = view->isFullScreen();
		if (fullScreen != m_lastFullScreen)
		{
			const FullScreenAction action(fullScreen);
			state->take(&action);
			m_lastFullScreen = fullScreen;
		}
	}

	// A stall counts as at most 0.1 s; a time that is not a number as the longest.
	const double measured = m_clock->getDeltaTime();
	float frameTime = MaxFrameTime;
	if (measured < double(MaxFrameTime))
		frameTime = measured > 0.0 ? float(measured) : 0.0f;
	m_updateInfo.m_frameDeltaTime = FrameTimeSmoothing * frameTime + (1.0f - FrameTimeSmoothing) * m_updateInfo.m_frameDeltaTime;

	if (input::RumbleEffectPlayer* rumble = m_inputServer ? m_inputServer->getRumbleEffectPlayer() : nullptr)
	{
		if (m_updateControl.getPause())
			rumble->stopAll();
		else
			rumble->update(m_updateInfo.m_frameDeltaTime);
	}

	bool failed = false;
	if (!updateState(state, failed))
	{
		// Before the wait for the render thread: the end is decided.
		if (m_environment)
			m_environment->announceEnd();
		if (m_threadRender)
			m_signalRenderFinish.wait(RenderThreadTimeout);
		m_failed = failed;
		return false;
	}

	// The transition comes with the next frame; this one is neither drawn nor timed.
	if (m_stateManager->getPending())
		return true;

	drawFrame(state, state->build(m_frameBuild, m_updateInfo));

	const float frameDeltaTime = m_updateInfo.m_frameDeltaTime;
	m_updateInfo.m_frame++;
	m_updateInfo.m_totalTime += frameDeltaTime;
	m_updateInfo.m_stateTime += frameDeltaTime;
	if (frameDeltaTime > 0.0f)
		m_frameRate = 0.1f * (1.0f / frameDeltaTime) + 0.9f * m_frameRate;
	if (m_targetManagerConnection)
		m_targetManagerConnection->setFrameRate(m_frameRate);
	return true;
}

bool Application::updateState(IState* state, bool& outFailed)
{
	physics::PhysicsManager* physicsManager = m_physicsServer ? m_physicsServer->getPhysicsManager() : nullptr;
	input::InputSystem* inputSystem = m_inputServer ? m_inputServer->getInputSystem() : nullptr;

	if (!physicsManager || m_updateControl.getPause())
	{
		if (inputSystem)
			inputSystem->update();
		const float frameDeltaTime = m_updateInfo.m_frameDeltaTime;
		m_updateInfo.m_simulationTime = m_updateInfo.m_stateTime;
		m_updateInfo.m_simulationDeltaTime = frameDeltaTime;
		m_updateInfo.m_simulationFrequency = frameDeltaTime > 0.0f ? int32_t(1.0f / frameDeltaTime) : 0;
		const int32_t result = state->update(m_stateManager, m_updateControl, m_updateInfo);
		outFailed = result == IState::UrFailed;
		return !endsProgram(result);
	}

	m_updateInfo.m_simulationDeltaTime = SimulationStep;
	m_updateInfo.m_simulationFrequency = SimulationFrequency;
	// Catch up with the state time in fixed steps, so physics, input and the state run 60 times
	// per second of state time whatever the frame rate.
	const float stateTime = m_updateInfo.m_stateTime;
	while (stateTime > m_updateInfo.m_simulationTime)
	{
		physicsManager->update();
		if (inputSystem)
			inputSystem->update();
		const int32_t result = state->update(m_stateManager, m_updateControl, m_updateInfo);
		if (endsProgram(result))
		{
			outFailed = result == IState::UrFailed;
			return false;
		}
		if (m_stateManager->getPending())
			break;
		m_updateInfo.m_simulationTime += SimulationStep;
		// The steps left would start no script: they give up, and the simulation time moves on to
		// the state time, as after a stall. The frame is still built and drawn.
		if (FrameBudget* frame = FrameBudget::current(); frame && frame->spent())
		{
			m_updateInfo.m_simulationTime = std::max(stateTime, m_updateInfo.m_simulationTime);
			break;
		}
	}
	return true;
}

void Application::drawFrame(IState* state, int32_t buildResult)
{
	if (buildResult != IState::BrOk && buildResult != IState::BrYield)
		return;

	if (!m_threadRender)
	{
		if (render::IRenderView* view = m_renderServer ? m_renderServer->getRenderView() : nullptr)
			renderFrame(view, state, m_frameBuild, m_updateInfo);
	}
	else if (m_signalRenderFinish.wait(RenderThreadTimeout))
	{
		m_signalRenderFinish.reset();
		{
			ScopedLock lockRender(m_lockRender);
			m_frameRender = m_frameBuild;
			m_stateRender = state;
			m_updateInfoRender = m_updateInfo;
			const int32_t frameCount = m_worldServer ? m_worldServer->getFrameCount() : 1;
			m_frameBuild = frameCount > 0 ? (m_frameBuild + 1) % uint32_t(frameCount) : 0;
		}
		m_signalRenderBegin.set();
	}

	if (buildResult == IState::BrYield)
		ThreadManager::getInstance().getCurrentThread()->yield();
}

bool Application::waitForRenderThread(bool& outFinished)
{
	const uint32_t progressBefore = m_renderProgress.load(std::memory_order_relaxed);
	const int64_t timeBefore = getRenderThreadTime();
	const uint32_t systemCallsBefore = m_renderSystemCalls.load(std::memory_order_acquire);
	outFinished = m_signalRenderFinish.wait(RenderProgressTimeout);
	if (outFinished)
	{
		m_transitionWaited = 0;
		return true;
	}
	m_transitionWaited += RenderProgressTimeout;
	// A thread blocked on something that never comes spends no processor time; one that compiles
	// programs or draws does, even within one call that lasts longer than the wait.
	const int64_t timeAfter = getRenderThreadTime();
	const bool stepped = m_renderProgress.load(std::memory_order_relaxed) != progressBefore;
	const bool worked = timeBefore >= 0 && timeAfter >= 0 && timeAfter - timeBefore >= RenderWorkPerWait;
	// Waiting on the system, not on the program: a display server that answers late, a driver
	// that finishes the frame on threads of its own.
	const bool waitedOnSystem = d3d9::waitedOnSystem(systemCallsBefore, m_renderSystemCalls.load(std::memory_order_acquire));
	if ((stepped || worked || waitedOnSystem) && m_transitionWaited < TransitionWaitCeiling)
	{
		if (m_transitionWaited == RenderProgressTimeout)
			log::info << L"Render thread still drawing a frame; waiting for it" << Endl;
		return true;
	}
	m_transitionWaited = 0;
	log::error << L"Unable to synchronize render thread; render thread seems to be stuck" << Endl;
	return false;
}

int64_t Application::getRenderThreadTime() const
{
	if (!m_renderClockKnown.load(std::memory_order_acquire))
		return -1;
	timespec time = {};
	if (clock_gettime(m_renderClock, &time) != 0)
		return -1;
	return int64_t(time.tv_sec) * 1000000000 + int64_t(time.tv_nsec);
}

void Application::renderFrame(render::IRenderView* view, IState* state, uint32_t frame, const UpdateInfo& info)
{
	const bool begun = view->begin();
	m_renderProgress.fetch_add(1, std::memory_order_relaxed);
	if (!begun)
	{
		// Without a device to draw on there is nothing to wait for on this thread but the next try.
		if (m_threadRender && m_threadRender->current())
			m_threadRender->sleep(RenderWaitSlice);
		return;
	}
	view->clear(render::ClearColor | render::ClearDepth | render::ClearStencil, &FrameClearColor, 1.0f, 0);
	m_renderProgress.fetch_add(1, std::memory_order_relaxed);
	if (state)
	{
		state->render(frame, info);
		m_renderProgress.fetch_add(1, std::memory_order_relaxed);
	}
	view->end();
	m_renderProgress.fetch_add(1, std::memory_order_relaxed);
	view->present();
	m_renderProgress.fetch_add(1, std::memory_order_relaxed);
}

// ---- Threads -----------------------------------------------------------------------------------

void Application::threadRender()
{
	Thread* self = ThreadManager::getInstance().getCurrentThread();
	clockid_t clock = 0;
	if (pthread_getcpuclockid(pthread_self(), &clock) == 0)
	{
		m_renderClock = clock;
		m_renderClockKnown.store(true, std::memory_order_release);
	}
	d3d9::watchSystemCalls(&m_renderSystemCalls);
	watchDisplayCalls(&m_renderSystemCalls);
	m_signalRenderFinish.set();
	while (!self->stopped())
	{
		if (!m_signalRenderBegin.wait(RenderWaitSlice))
			continue;
		m_signalRenderBegin.reset();
		m_renderProgress.fetch_add(1, std::memory_order_relaxed);
		{
			ScopedLock lockRender(m_lockRender);
			if (render::IRenderView* view = m_renderServer ? m_renderServer->getRenderView() : nullptr)
				renderFrame(view, m_stateRender, m_frameRender, m_updateInfoRender);
			m_stateRender = nullptr;
		}
		m_signalRenderFinish.set();
	}
	stopWatchingDisplayCalls(&m_renderSystemCalls);
	d3d9::watchSystemCalls(nullptr);
}

void Application::threadDatabase()
{
	Thread* self = ThreadManager::getInstance().getCurrentThread();
	std::vector<Guid> changed;
	while (!self->stopped())
	{
		for (int32_t i = 0; i < DatabasePollSlices && !self->stopped(); ++i)
		{
			if (m_targetManagerConnection)
				m_targetManagerConnection->update();
			self->sleep(RenderWaitSlice);
		}

		if (m_database)
		{
			changed.clear();
			db::ProviderEvent event = db::PeInvalid;
			Guid eventId;
			bool remote = false;
			while (m_database->getEvent(event, eventId, remote))
			{
				if (event == db::PeCommited)
					changed.push_back(eventId);
			}
		}

		if (!changed.empty())
		{
			ScopedLock lockUpdate(m_lockUpdate);
			ScopedLock lockRender(m_lockRender);
			if (resource::IResourceManager* resourceManager = m_resourceServer ? m_resourceServer->getResourceManager() : nullptr)
			{
				for (const Guid& guid : changed)
					resourceManager->reload(guid, true);
			}
		}
	}
}

}
