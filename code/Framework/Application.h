#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include "Core/Ref.h"
#include "Core/Timer/FrameBudget.h"
#include "Core/Thread/Semaphore.h"
#include "Core/Thread/Signal.h"
#include "Framework/IApplication.h"
#include "Framework/State/UpdateControl.h"
#include "Framework/State/UpdateInfo.h"

namespace korvane
{
class Settings;
class Thread;
}

namespace korvane::db
{
class Database;
}

namespace korvane::render
{
class IRenderView;
}

namespace palisar
{

class Environment;
class IAudioServer;
class IClock;
class IInputServer;
class IOnlineServer;
class IPhysicsServer;
class IRenderServer;
class IResourceServer;
class IScriptServer;
class IServerFactory;
class IState;
class IStateFactory;
class IWorldServer;
class StateManager;
class TargetManagerConnection;

/*! The running system: the asset database, the eight servers, the environment handed to states,
 * the state manager, and the update loop with its "Render" and "Database events" threads.
 *
 * The launcher calls create once, update until it answers false, then destroy. A failed create
 * leaves what it made in place (the launcher releases the application without destroy); only a
 * thread it started is stopped before create returns. Create, a state transition and a
 * reconfiguration with the state's answer to it are long steps (LongStep): a quit asked during
 * one is seen at the next message pump after it.
 *
 * Locks: the update lock is held for every frame and by the database-events thread while it
 * reloads; the render lock guards the hand-over to the render thread, transitions and
 * reconfiguration. The update lock always comes first.
 */
class Application : public IApplication
{
	KORVANE_RTTI_CLASS;

public:
	//! Fixed simulation step and its frequency.
	static constexpr float SimulationStep = 1.0f / 60.0f;
	static constexpr int32_t SimulationFrequency = 60;

	/*! At a transition the main thread waits for the frame the render thread is drawing. A frame
	 * may take far longer than the usual second (a state's first frames compile its programs, a
	 * loaded machine draws slowly), so the wait goes on over the next frames, which still take the
	 * window's messages, as long as the render thread makes progress: it moves to the next step of
	 * its frame, spends processor time, or waits inside a call into the display or the driver
	 * (a context bound or released through a starved X server, a present while a software
	 * rasteriser draws on threads of its own). One that does none of these for
	 * RenderProgressTimeout is stuck, and so is one whose frame outlasts TransitionWaitCeiling.
	 */
	static constexpr int32_t RenderProgressTimeout = 1000;
	static constexpr int32_t TransitionWaitCeiling = 60000;

	//! The servers come from the factory; without a clock the system's monotonic clock is used.
	explicit Application(IServerFactory* serverFactory, IClock* clock = nullptr);

	~Application() override;

	bool create(korvane::Settings* settings, IStateFactory* stateFactory);

	//! One frame; false ends the main loop.
	bool update();

	/*! Hands the settings to the keeper after each reconfiguration that applied them as asked, in
	 * the frame that applies them and before the state hears of it; for a created application.
	 */
	void setSettingsKeeper(std::function<void(const korvane::Settings&)> keeper);

	/*! Called when the run is to end: a state announced it (IEnvironment::announceEnd) or the update
	 * ends the loop with the state's answer; for a created application.
	 */
	void setEndNotice(std::function<void()> notice);

	void destroy();

	//! True once the main loop ended because of a failure (a state update of -1, a stuck
	//! render thread, a failed reconfiguration) rather than a quit.
	bool hasFailed() const { return m_failed; }

	korvane::Ref<IEnvironment> getEnvironment() override;

	korvane::Ref<IStateManager> getStateManager() override;

	//! The timing the states see; for the tests and the launcher.
	const UpdateInfo& getUpdateInfo() const { return m_updateInfo; }

	float getFrameRate() const { return m_frameRate; }

	bool hasRenderThread() const { return m_threadRender != nullptr; }

	bool hasDatabaseThread() const { return m_threadDatabase != nullptr; }

	TargetManagerConnection* getTargetManagerConnection() const;

private:
	korvane::Ref<IServerFactory> m_serverFactory;
	korvane::Ref<IClock> m_clock;
	korvane::Ref<TargetManagerConnection> m_targetManagerConnection;
	korvane::Ref<korvane::db::Database> m_database;
	korvane::Ref<IAudioServer> m_audioServer;
	korvane::Ref<IInputServer> m_inputServer;
	korvane::Ref<IOnlineServer> m_onlineServer;
	korvane::Ref<IPhysicsServer> m_physicsServer;
	korvane::Ref<IRenderServer> m_renderServer;
	korvane::Ref<IResourceServer> m_resourceServer;
	korvane::Ref<IScriptServer> m_scriptServer;
	korvane::Ref<IWorldServer> m_worldServer;
	korvane::Ref<Environment> m_environment;
	korvane::Ref<StateManager> m_stateManager;
	korvane::Semaphore m_lockUpdate;
	korvane::Thread* m_threadDatabase = nullptr;
	korvane::Thread* m_threadRender = nullptr;
	UpdateControl m_updateControl;
	UpdateInfo m_updateInfo;
	//! Whose script calls waited in the frames before: they come first in the next.
	korvane::FrameBudget::Turns m_scriptTurns;
	bool m_lastActivated = true;
	bool m_lastFullScreen = false;
	bool m_networkInitialized = false;
	bool m_failed = false;
	// Between a successful create and destroy.
	bool m_running = false;
	// Guards the render state, the render frame index and the render update information.
	korvane::Semaphore m_lockRender;
	korvane::Signal m_signalRenderBegin;
	korvane::Signal m_signalRenderFinish;
	uint32_t m_frameBuild = 0;
	uint32_t m_frameRender = 0;
	korvane::Ref<IState> m_stateRender;
	UpdateInfo m_updateInfoRender;
	// Bumped by the render thread at each step of a frame; with its processor clock, what the
	// main thread takes for progress while it waits.
	std::atomic<uint32_t> m_renderProgress{ 0 };
	// Stepped by the render thread on entering and leaving each call into the display or the driver.
	std::atomic<uint32_t> m_renderSystemCalls{ 0 };
	std::atomic<bool> m_renderClockKnown{ false };
	clockid_t m_renderClock = 0;
	// Main thread only: how long a pending transition has waited for the render thread.
	int32_t m_transitionWaited = 0;
	float m_frameRate = 0.0f;

	bool createServers(korvane::Settings* settings);

	bool startThread(korvane::Thread*& thread, void (Application::*body)(), const wchar_t* name);

	static void stopThread(korvane::Thread*& thread);

	//! Steps physics, input and the state; false when the state asked to end the program.
	bool updateState(IState* state, bool& outFailed);

	//! Draws what the state built, on this thread or by handing it to the render thread.
	void drawFrame(IState* state, int32_t buildResult);

	void renderFrame(korvane::render::IRenderView* view, IState* state, uint32_t frame, const UpdateInfo& info);

	/*! Waits for the render thread to finish its frame before a transition. False when it is
	 * stuck (reported); true with outFinished false when it still works and the transition is to
	 * be tried again with the next frame.
	 */
	bool waitForRenderThread(bool& outFinished);

	//! Processor time the render thread has spent, in nanoseconds; -1 when it cannot be read.
	int64_t getRenderThreadTime() const;

	void threadRender();

	void threadDatabase();
};

}
