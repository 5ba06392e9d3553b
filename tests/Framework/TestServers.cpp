/*
 * Replaces the framework's servers, managers, states and clock with fakes that do no real work but
 * write what happens to them into a shared journal. The factory builds its fake managers once and
 * passes them to the servers it creates, so a test can read their counters through the factory
 * even after a server is gone. A create call is noted before it is decided whether it fails, and
 * scripted states write their note before running the test's hook, so journal order follows call
 * order even when a hook adds lines of its own.
 */
#include "Framework/TestServers.h"

#include <algorithm>
#include <sstream>

#include "Core/Settings/Settings.h"
#include "Framework/IEnvironment.h"
#include "Framework/State/ActivationAction.h"
#include "Framework/State/FullScreenAction.h"
#include "Framework/State/IAction.h"
#include "Platform/D3d9/SystemCall.h"
#include "Render/RenderTargetSet.h"
#include "World/WorldRenderer.h"

using namespace korvane;

namespace palisar::test
{
namespace
{

//! What every test server shares: its name and the journal it notes on.
template <typename Interface>
class TestServer : public Interface
{
public:
	// The two failure settings work independently: failTimes is used up first, then
	// failReconfigure decides. With failTimes 2 and failReconfigure false, the first two
	// reconfigure calls return false and the third returns true.
	TestServer(Journal* journal, const char* name, bool failReconfigure = false, int32_t failTimes = 0)
		: m_journal(journal), m_name(name), m_failReconfigure(failReconfigure), m_failTimes(failTimes)
	{
	}

	void createResourceFactories(IEnvironment* environment) override
	{
		// A null environment changes the text of the line, so an exact Journal::count of the
		// normal line also proves that an environment was passed.
		m_journal->note(std::string("resource factories ") + m_name + (environment ? "" : " without environment"));
	}

	void createEntityFactories(IEnvironment* environment) override
	{
		m_journal->note(std::string("entity factories ") + m_name + (environment ? "" : " without environment"));
	}

	bool reconfigure(const Settings*) override
	{
		m_journal->note(std::string("reconfigure ") + m_name);
		// The attempt is already noted at this point, so failed reconfigurations appear in the
		// journal too.
		if (m_failTimes > 0)
		{
			--m_failTimes;
			return false;
		}
		return !m_failReconfigure;
	}

	void destroy() override { m_journal->note(std::string("destroy ") + m_name); }

protected:
	Ref<Journal> m_journal;
	// Only the pointer is kept, so the name must outlive the server; the factory passes string
	// literals.
	const char* m_name;
	bool m_failReconfigure;
	int32_t m_failTimes;
};

class TestOnlineServer : public TestServer<IOnlineServer>
{
public:
	TestOnlineServer(Journal* journal, online::ISessionManager* sessionManager)
		: TestServer(journal, "online"), m_sessionManager(sessionManager)
	{
	}

	online::ISessionManager* getSessionManager() override { return m_sessionManager; }

private:
	Ref<online::ISessionManager> m_sessionManager;
};

class TestResourceServer : public TestServer<IResourceServer>
{
public:
	using TestServer::TestServer;

	resource::IResourceManager* getResourceManager() override { return nullptr; }
};

class TestRenderServer : public TestServer<IRenderServer>
{
public:
	TestRenderServer(Journal* journal, FakeRenderSystem* renderSystem, bool failReconfigure, int32_t failTimes)
		: TestServer(journal, "render", failReconfigure, failTimes), m_renderSystem(renderSystem)
	{
	}

	render::IRenderSystem* getRenderSystem() override { return m_renderSystem; }
	// The view belongs to the fake render system, so it is the same object a test reaches through
	// the factory's renderSystem.
	render::IRenderView* getRenderView() override { return m_renderSystem->view; }
	Ref<render::RenderTargetSet> createOffscreenTarget(render::TextureFormat, bool) override { return nullptr; }
	float getScreenAspectRatio() const override { return 1.0f; }
	float getViewAspectRatio() const override { return 1.0f; }
	float getAspectRatio() const override { return 1.0f; }

private:
	Ref<FakeRenderSystem> m_renderSystem;
};

class TestInputServer : public TestServer<IInputServer>
{
public:
	TestInputServer(Journal* journal, input::InputSystem* inputSystem, input::RumbleEffectPlayer* rumblePlayer)
		: TestServer(journal, "input"), m_inputSystem(inputSystem), m_rumblePlayer(rumblePlayer)
	{
	}

	input::InputSystem* getInputSystem() override { return m_inputSystem; }
	input::RumbleEffectPlayer* getRumbleEffectPlayer() override { return m_rumblePlayer; }

private:
	Ref<input::InputSystem> m_inputSystem;
	Ref<input::RumbleEffectPlayer> m_rumblePlayer;
};

class TestAudioServer : public TestServer<IAudioServer>
{
public:
	using TestServer::TestServer;

	sound::SoundSystem* getSoundSystem() override { return nullptr; }
	sound::SurroundEnvironment* getSurroundEnvironment() override { return nullptr; }
};

class TestPhysicsServer : public TestServer<IPhysicsServer>
{
public:
	TestPhysicsServer(Journal* journal, physics::PhysicsManager* physicsManager)
		: TestServer(journal, "physics"), m_physicsManager(physicsManager)
	{
	}

	// Null when the factory's options turn physics off, although the server itself still exists.
	physics::PhysicsManager* getPhysicsManager() override { return m_physicsManager; }

private:
	Ref<physics::PhysicsManager> m_physicsManager;
};

class TestScriptServer : public TestServer<IScriptServer>
{
public:
	using TestServer::TestServer;

	script::IScriptManager* getScriptManager() override { return nullptr; }
};

class TestWorldServer : public TestServer<IWorldServer>
{
public:
	using TestServer::TestServer;

	world::IEntityBuilder* getEntityBuilder() override { return nullptr; }
	Ref<world::WorldRenderer> createWorldRenderer(const world::WorldRenderSettings*, world::WorldEntityRenderers*) override { return nullptr; }
	int32_t getFrameCount() const override { return 3; }
};

// Stream formatting keeps six significant digits and drops trailing zeros, so 0.5 becomes "0.5"
// and 1.0 becomes "1", where std::to_string would give "0.500000". Expected journal lines must be
// written in this form.
std::string format(float value)
{
	std::ostringstream text;
	text << value;
	return text.str();
}

}

void Journal::note(const std::string& line)
{
	std::lock_guard<std::mutex> lock(m_lock);
	m_lines.push_back(line);
}

std::vector<std::string> Journal::lines() const
{
	// Returns a copy made under the lock, so callers can walk it while other threads go on noting.
	std::lock_guard<std::mutex> lock(m_lock);
	return m_lines;
}

std::vector<std::string> Journal::linesStartingWith(const std::string& prefix) const
{
	std::vector<std::string> lines;
	// lines() takes the lock itself and the mutex is not recursive, so m_lock must not be held
	// here. The this-> is needed because the local vector hides the method.
	for (const std::string& line : this->lines())
	{
		// Searching backwards from position 0 can match only at the start of the line. The prefix
		// "update a" finds "update a 0.5", but also "update ab 1"; end it with a space to pick one
		// name.
		if (line.rfind(prefix, 0) == 0)
			lines.push_back(line);
	}
	return lines;
}

size_t Journal::count(const std::string& line) const
{
	const std::vector<std::string> lines = this->lines();
	// Compares whole lines, unlike linesStartingWith.
	return size_t(std::count(lines.begin(), lines.end(), line));
}

void Journal::clear()
{
	std::lock_guard<std::mutex> lock(m_lock);
	m_lines.clear();
}

double ManualClock::getDeltaTime()
{
	// With steps 0.1 and 0.2 the readings are 0.1, 0.2, 0.2 and so on, as the index stops at the
	// last entry. The list must hold at least one step.
	const double step = m_steps[std::min(m_next, m_steps.size() - 1)];
	++m_next;
	return step;
}

void ManualClock::setSteps(std::vector<double> steps)
{
	m_steps = std::move(steps);
	// Without this the new list would be entered at the position reached in the old one.
	m_next = 0;
}

bool RecordingRenderView::begin()
{
	m_journal->note("view begin");
	return true;
}

void RecordingRenderView::clear(uint32_t mask, const render::Color4f*, float, int32_t)
{
	// Clears are counted but leave no journal line, so tests check them through these fields.
	lastClearMask = mask;
	++clears;
}

void RecordingRenderView::end()
{
	m_journal->note("view end");
}

void RecordingRenderView::present()
{
	++presents;
	// Presenting is a call into the display, as the real view's is.
	korvane::d3d9::SystemCall call(korvane::d3d9::SystemCallKind::Present);
	// Runs while the SystemCall object is still alive, so time spent in the hook counts as time
	// inside the display call. The present is already counted by then.
	if (onPresent)
		onPresent();
}

void FakePhysicsManager::update()
{
	++steps;
	m_journal->note("physics step");
}

TestServerFactory::TestServerFactory(Journal* journal_, TestServerOptions options_)
	: journal(journal_)
	, options(std::move(options_))
	, renderSystem(new FakeRenderSystem(journal_))
	, physicsManager(new FakePhysicsManager(journal_))
	, sessionManager(new FakeSessionManager())
	, rumblePlayer(new CountingRumblePlayer())
	, inputSystem(new input::InputSystem())
{
}

// Common start of every create method. With failServer "audio", "create audio" is noted and its
// settings are recorded, then false makes createAudioServer return null.
bool TestServerFactory::created(const char* name, const Settings* settings)
{
	journal->note(std::string("create ") + name);
	settingsSeen.push_back(settings);
	return options.failServer != name;
}

Ref<IOnlineServer> TestServerFactory::createOnlineServer(const Settings* settings)
{
	if (!created("online", settings))
		return nullptr;
	return new TestOnlineServer(journal, sessionManager);
}

Ref<IResourceServer> TestServerFactory::createResourceServer()
{
	// This create call receives no settings, so it adds a null entry to settingsSeen, which keeps
	// one entry per create call.
	if (!created("resource", nullptr))
		return nullptr;
	return new TestResourceServer(journal, "resource");
}

Ref<IRenderServer> TestServerFactory::createRenderServer(const Settings* settings)
{
	if (!created("render", settings))
		return nullptr;
	// The failure settings are copied into the server: changing options later does not affect it,
	// and each new render server starts with the full number of failures.
	return new TestRenderServer(journal, renderSystem, options.failReconfigure, options.failReconfigureTimes);
}

Ref<IInputServer> TestServerFactory::createInputServer(const Settings* settings)
{
	if (!created("input", settings))
		return nullptr;
	return new TestInputServer(journal, inputSystem, rumblePlayer);
}

Ref<IAudioServer> TestServerFactory::createAudioServer(const Settings* settings)
{
	if (!created("audio", settings))
		return nullptr;
	return new TestAudioServer(journal, "audio");
}

Ref<IPhysicsServer> TestServerFactory::createPhysicsServer(const Settings* settings)
{
	if (!created("physics", settings))
		return nullptr;
	return new TestPhysicsServer(journal, options.withPhysics ? physicsManager.ptr() : nullptr);
}

Ref<IScriptServer> TestServerFactory::createScriptServer(const Settings* settings)
{
	if (!created("script", settings))
		return nullptr;
	return new TestScriptServer(journal, "script");
}

Ref<IWorldServer> TestServerFactory::createWorldServer(const Settings* settings, IRenderServer* renderServer, IResourceServer* resourceServer)
{
	// Recorded before the possible failure, so a test can check the arguments even when the world
	// server is not created. These are plain pointers and keep neither server alive.
	worldRenderServer = renderServer;
	worldResourceServer = resourceServer;
	if (!created("world", settings))
		return nullptr;
	return new TestWorldServer(journal, "world");
}

std::atomic<int32_t> ScriptedState::s_destroyed{ 0 };

ScriptedState::~ScriptedState()
{
	// The count runs on across states and is not reset here, so compare it with a value taken
	// beforehand.
	++s_destroyed;
	m_journal->note("destroyed " + m_name);
}

void ScriptedState::enter()
{
	m_journal->note("enter " + m_name);
	if (onEnter)
		onEnter();
}

void ScriptedState::leave()
{
	m_journal->note("leave " + m_name);
}

int32_t ScriptedState::update(IStateManager* stateManager, IUpdateControl& control, const IUpdateInfo& info)
{
	// Count and times are stored before the hook runs, so onUpdate sees its own update included:
	// updates is 1 during the first.
	++updates;
	stateTimes.push_back(info.getStateTime());
	simulationTimes.push_back(info.getSimulationTime());
	frameTimes.push_back(info.getFrameDeltaTime());
	m_journal->note("update " + m_name + " " + format(info.getSimulationTime()));
	return onUpdate ? onUpdate(stateManager, control, info) : IState::UrOk;
}

int32_t ScriptedState::build(uint32_t frame, const IUpdateInfo&)
{
	buildThreads.push_back(Thread::currentId());
	builtFrames.push_back(frame);
	m_journal->note("build " + m_name + " " + std::to_string(frame));
	return onBuild ? onBuild(frame) : IState::BrOk;
}

bool ScriptedState::render(uint32_t frame, const IUpdateInfo&)
{
	{
		std::lock_guard<std::mutex> lock(m_renderLock);
		renderThreads.push_back(Thread::currentId());
		renderedFrames.push_back(frame);
	}
	m_journal->note("render " + m_name + " " + std::to_string(frame));
	if (onRender)
		onRender(frame);
	// Raised after the hook, so once a test sees the new count, onRender has returned for that
	// frame.
	++renders;
	return true;
}

bool ScriptedState::take(const IAction* action)
{
	std::string type;
	// Narrows the wide type name character by character, which is enough for plain ASCII names.
	for (wchar_t c : std::wstring(action->getTypeInfo().getName()))
		type += char(c);
	// Only these two action types get an " on" or " off" suffix; others are noted by type name
	// alone.
	if (const auto* activation = korvane::checkedCast<ActivationAction>(action))
		type += activation->isActivated() ? " on" : " off";
	if (const auto* fullScreen = korvane::checkedCast<FullScreenAction>(action))
		type += fullScreen->isFullScreen() ? " on" : " off";
	m_journal->note("take " + m_name + " " + type);
	if (onTake)
		onTake(action);
	return true;
}

Ref<IState> TestStateFactory::create(IEnvironment* environment_)
{
	environment = environment_;
	m_journal->note("factory create");
	// Every call returns the same state object. The factory keeps its own reference, so that state
	// is not destroyed while the factory lives.
	return m_first;
}

}
