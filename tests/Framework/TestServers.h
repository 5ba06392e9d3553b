#pragma once

// Servers, managers, states and a clock made for the framework's tests: every server and state
// notes what is done to it in one journal, so a test can check orders across all of them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Common/RenderFakes.h"
#include "Core/Ref.h"
#include "Core/Thread/Thread.h"
#include "Framework/IClock.h"
#include "Framework/IServerFactory.h"
#include "Framework/State/IState.h"
#include "Framework/State/IStateFactory.h"
#include "Framework/State/IUpdateInfo.h"
#include "Input/InputSystem.h"
#include "Input/IInputDevice.h"
#include "Input/Rumble/RumbleEffect.h"
#include "Input/Rumble/RumbleEffectPlayer.h"
#include "Online/ISession.h"
#include "Online/ISessionManager.h"
#include "Online/IUser.h"
#include "Physics/Body.h"
#include "Physics/Joint.h"
#include "Physics/PhysicsManager.h"
#include "Render/IRenderSystem.h"

namespace palisar::test
{

//! Lines noted by servers, managers and states, from any thread.
class Journal : public korvane::Object
{
public:
	void note(const std::string& line);

	std::vector<std::string> lines() const;

	//! The noted lines that begin with the prefix, in order.
	std::vector<std::string> linesStartingWith(const std::string& prefix) const;

	size_t count(const std::string& line) const;

	void clear();

private:
	mutable std::mutex m_lock;
	std::vector<std::string> m_lines;
};

//! A clock whose every reading is the next of the times it was given (the last one repeats).
class ManualClock : public IClock
{
public:
	explicit ManualClock(double step = 1.0 / 60.0) { m_steps.push_back(step); }

	void start() override { ++starts; }

	double getDeltaTime() override;

	//! The readings from now on; the last repeats.
	void setSteps(std::vector<double> steps);

	int32_t starts = 0;

private:
	std::vector<double> m_steps;
	size_t m_next = 0;
};

//! A view that notes each frame it draws ("draw <frame>" comes from the state) on the journal.
class RecordingRenderView : public korvane::test::NullRenderView
{
public:
	explicit RecordingRenderView(Journal* journal) : m_journal(journal) {}

	bool isActive() const override { return active; }
	bool isFullScreen() const override { return fullScreen; }
	bool begin() override;
	void clear(uint32_t mask, const korvane::render::Color4f* color, float depth, int32_t stencil) override;
	void end() override;
	void present() override;

	std::atomic<bool> active{ true };
	std::atomic<bool> fullScreen{ false };
	std::atomic<int32_t> presents{ 0 };
	std::atomic<int32_t> clears{ 0 };
	std::atomic<uint32_t> lastClearMask{ 0 };
	//! Called inside present, on the drawing thread: a driver that takes its time there.
	std::function<void()> onPresent;

private:
	korvane::Ref<Journal> m_journal;
};

//! A render system without a device: it gives the recording view and answers window messages.
class FakeRenderSystem : public korvane::render::IRenderSystem
{
public:
	explicit FakeRenderSystem(Journal* journal) : view(new RecordingRenderView(journal)) {}

	bool create(const korvane::render::RenderSystemCreateDesc&) override { return true; }
	void destroy() override {}
	int32_t getDisplayModeCount() const override { return 0; }
	korvane::render::DisplayMode getDisplayMode(int32_t) const override { return {}; }
	korvane::render::DisplayMode getCurrentDisplayMode() const override { return {}; }
	bool handleMessages() override { return !quit; }
	korvane::Ref<korvane::render::IRenderView> createRenderView(const korvane::render::RenderViewEmbeddedDesc&) override { return nullptr; }
	korvane::Ref<korvane::render::IRenderView> createRenderView(const korvane::render::RenderViewDefaultDesc&) override { return nullptr; }
	korvane::Ref<korvane::render::VertexBuffer> createVertexBuffer(const korvane::render::VertexElements&, uint32_t, bool) override { return nullptr; }
	korvane::Ref<korvane::render::IndexBuffer> createIndexBuffer(korvane::render::IndexType, uint32_t, bool) override { return nullptr; }
	korvane::Ref<korvane::render::ISimpleTexture> createSimpleTexture(const korvane::render::SimpleTextureCreateDesc&) override { return nullptr; }
	korvane::Ref<korvane::render::ICubeTexture> createCubeTexture(const korvane::render::CubeTextureCreateDesc&) override { return nullptr; }
	korvane::Ref<korvane::render::IVolumeTexture> createVolumeTexture(const korvane::render::VolumeTextureCreateDesc&) override { return nullptr; }
	korvane::Ref<korvane::render::RenderTargetSet> createRenderTargetSet(const korvane::render::RenderTargetSetCreateDesc&) override { return nullptr; }
	korvane::Ref<korvane::render::IProgram> createProgram(const korvane::render::ProgramResource*) override { return nullptr; }
	korvane::Ref<korvane::render::IProgramCompiler> createProgramCompiler() const override { return nullptr; }

	korvane::Ref<RecordingRenderView> view;
	std::atomic<bool> quit{ false };
};

//! A physics world that simulates nothing and notes its steps.
class FakePhysicsManager : public korvane::physics::PhysicsManager
{
public:
	explicit FakePhysicsManager(Journal* journal) : m_journal(journal) {}

	bool create(float) override { return true; }
	void destroy() override {}
	void setGravity(const korvane::Vector4&) override {}
	korvane::Vector4 getGravity() const override { return korvane::Vector4(); }
	korvane::Ref<korvane::physics::Body> createBody(const korvane::physics::BodyDesc*) override { return nullptr; }
	korvane::Ref<korvane::physics::Joint> createJoint(const korvane::physics::JointDesc*, const korvane::Transform&, korvane::physics::Body*, korvane::physics::Body*) override { return nullptr; }
	void update() override;
	int32_t getCollidingPairs(std::vector<korvane::physics::CollisionPair>&) const override { return 0; }
	bool queryRay(const korvane::Vector4&, const korvane::Vector4&, float, const korvane::physics::Body*, korvane::physics::QueryResult&) const override { return false; }
	uint32_t querySpatial(const korvane::Vector4&, float, uint32_t, korvane::RefArray<korvane::physics::Body>&) const override { return 0; }
	bool querySweep(const korvane::Vector4&, const korvane::Vector4&, float, float, uint32_t, const korvane::physics::Body*, korvane::physics::QueryResult&) const override { return false; }
	void getBodyCount(int32_t&, int32_t&) const override {}

	int32_t steps = 0;

private:
	korvane::Ref<Journal> m_journal;
};

class FakeSessionManager : public korvane::online::ISessionManager
{
public:
	bool create() override { return true; }
	void destroy() override {}
	std::wstring getLanguageCode() const override { return L"en"; }
	korvane::Ref<korvane::online::IUser> getCurrentUser() override { return nullptr; }
	korvane::Ref<korvane::online::ISession> createSession(korvane::online::IUser*, const std::set<std::wstring>&) override { return nullptr; }
	bool update() override
	{
		++updates;
		return true;
	}

	int32_t updates = 0;
};

class CountingRumblePlayer : public korvane::input::RumbleEffectPlayer
{
public:
	void stopAll() override { ++stops; }
	void update(float deltaTime) override { ++updates; }

	int32_t stops = 0;
	int32_t updates = 0;
};

//! What the test servers are made with; a server named in failServer fails its create.
struct TestServerOptions
{
	std::string failServer;
	bool withPhysics = true;
	//! The render server fails every reconfiguration, or only that many of the first ones.
	bool failReconfigure = false;
	int32_t failReconfigureTimes = 0;
};

/*! Makes the eight test servers; each notes "create <server>", "resource factories <server>",
 * "entity factories <server>", "reconfigure <server>" and "destroy <server>".
 */
class TestServerFactory : public IServerFactory
{
public:
	explicit TestServerFactory(Journal* journal, TestServerOptions options = {});

	korvane::Ref<IOnlineServer> createOnlineServer(const korvane::Settings* settings) override;
	korvane::Ref<IResourceServer> createResourceServer() override;
	korvane::Ref<IRenderServer> createRenderServer(const korvane::Settings* settings) override;
	korvane::Ref<IInputServer> createInputServer(const korvane::Settings* settings) override;
	korvane::Ref<IAudioServer> createAudioServer(const korvane::Settings* settings) override;
	korvane::Ref<IPhysicsServer> createPhysicsServer(const korvane::Settings* settings) override;
	korvane::Ref<IScriptServer> createScriptServer(const korvane::Settings* settings) override;
	korvane::Ref<IWorldServer> createWorldServer(const korvane::Settings* settings, IRenderServer* renderServer, IResourceServer* resourceServer) override;

	korvane::Ref<Journal> journal;
	TestServerOptions options;
	korvane::Ref<FakeRenderSystem> renderSystem;
	korvane::Ref<FakePhysicsManager> physicsManager;
	korvane::Ref<FakeSessionManager> sessionManager;
	korvane::Ref<CountingRumblePlayer> rumblePlayer;
	korvane::Ref<korvane::input::InputSystem> inputSystem;
	//! Settings each server was created with (all the same object).
	std::vector<const korvane::Settings*> settingsSeen;
	//! The world server was given these.
	IRenderServer* worldRenderServer = nullptr;
	IResourceServer* worldResourceServer = nullptr;

private:
	bool created(const char* name, const korvane::Settings* settings);
};

/*! A state run by a script: each update asks `onUpdate` for its result, each build `onBuild`;
 * `onRender`, `onEnter` and `onTake` are called after the note of the same. It notes "enter
 * <name>", "leave <name>", "update <name> <simulation time>", "build <name> <frame>", "render
 * <name> <frame>" with the thread that rendered, and "take <name> <action type>".
 */
class ScriptedState : public IState
{
public:
	ScriptedState(Journal* journal, const std::string& name) : m_journal(journal), m_name(name) {}

	~ScriptedState() override;

	void enter() override;
	void leave() override;
	int32_t update(IStateManager* stateManager, IUpdateControl& control, const IUpdateInfo& info) override;
	int32_t build(uint32_t frame, const IUpdateInfo& info) override;
	bool render(uint32_t frame, const IUpdateInfo& info) override;
	bool take(const IAction* action) override;

	std::function<int32_t(IStateManager*, IUpdateControl&, const IUpdateInfo&)> onUpdate;
	std::function<int32_t(uint32_t)> onBuild;
	std::function<void(uint32_t)> onRender;
	std::function<void()> onEnter;
	std::function<void(const IAction*)> onTake;

	std::atomic<int32_t> updates{ 0 };
	std::atomic<int32_t> renders{ 0 };
	//! Thread ids of the builds and renders.
	std::vector<uint32_t> buildThreads;
	std::vector<uint32_t> renderThreads;
	std::vector<uint32_t> builtFrames;
	std::vector<uint32_t> renderedFrames;
	//! The update information of each update.
	std::vector<float> stateTimes;
	std::vector<float> simulationTimes;
	std::vector<float> frameTimes;

	//! Counts the destructors of every scripted state, so a test sees a state released.
	static std::atomic<int32_t> s_destroyed;

private:
	korvane::Ref<Journal> m_journal;
	std::string m_name;
	std::mutex m_renderLock;
};

//! Hands out a given first state (or none), noting "factory create".
class TestStateFactory : public IStateFactory
{
public:
	TestStateFactory(Journal* journal, IState* first) : m_journal(journal), m_first(first) {}

	korvane::Ref<IState> create(IEnvironment* environment) override;

	IEnvironment* environment = nullptr;

private:
	korvane::Ref<Journal> m_journal;
	korvane::Ref<IState> m_first;
};

}
