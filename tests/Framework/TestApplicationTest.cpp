#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unistd.h>

#include "Common/LogCapture.h"
#include "Core/Math/Matrix44.h"
#include "Core/Math/Quaternion.h"
#include "Core/Math/Transform.h"
#include "Core/RefArray.h"
#include "Core/Settings/PropertyBoolean.h"
#include "Core/Settings/PropertyInteger.h"
#include "Core/Settings/PropertyString.h"
#include "Core/Thread/FunctorMember.h"
#include "Core/Thread/Thread.h"
#include "Core/Thread/ThreadManager.h"
#include "Framework/Application.h"
#include "Framework/AudioServer.h"
#include "Framework/IEnvironment.h"
#include "Framework/InputServer.h"
#include "Framework/OnlineServer.h"
#include "Framework/PhysicsServer.h"
#include "Framework/RealServers.h"
#include "Framework/RenderServer.h"
#include "Framework/ResourceServer.h"
#include "Framework/ScriptServer.h"
#include "Framework/ServerFactory.h"
#include "Framework/State/IState.h"
#include "Framework/State/IStateFactory.h"
#include "Framework/TestServers.h"
#include "Framework/WorldServer.h"
#include "Input/IInputDevice.h"
#include "Physics/Body.h"
#include "Physics/Desc/DynamicBodyDesc.h"
#include "Physics/Desc/SphereShapeDesc.h"
#include "Physics/PhysicsManager.h"
#include "Input/InputSystem.h"
#include "Platform/Win32/Win32Window.h"
#include "Render/IRenderView.h"
#include "Render/ParameterHandle.h"
#include "Render/RenderTargetSet.h"
#include "Resource/IResourceHandle.h"
#include "Resource/IResourceManager.h"
#include "Resource/ResourceRef.h"
#include "Scene/Scene.h"
#include "World/Entity/Entity.h"
#include "World/Entity/EntityData.h"
#include "World/Entity/EntityManager.h"
#include "World/Entity/IEntityBuilder.h"
#include "World/Entity/IEntityFactory.h"
#include "World/Entity/IEntityManager.h"
#include "Scene/ISceneController.h"
#include "World/PostProcess/PostProcessSettings.h"
#include "World/WorldRenderSettings.h"
#include "Sound/Sound.h"
#include "Sound/SoundChannel.h"
#include "Sound/SoundSystem.h"
#include "World/WorldRenderer.h"
#include "World/WorldRenderView.h"
#include "World/WorldViewPerspective.h"

using namespace korvane;
using namespace palisar;
using palisar::test::Journal;

namespace
{

// The key the test posts: space, default control 79 of the keyboard.
constexpr int32_t SpaceControlType = 79;

/*! The state of the test application: it binds the scene and builds it through a world renderer of
 * the world server into an off-screen target, plays the tone through the audio server, and reads
 * the keyboard through the input server every step.
 */
class ApplicationState : public IState
{
public:
	ApplicationState(IEnvironment* environment, Journal* journal, const palisar::test::ApplicationContent& content)
		: m_environment(environment), m_journal(journal), m_sceneGuid(content.scene), m_soundGuid(content.sound)
	{
	}

	void enter() override
	{
		m_journal->note("enter");
		resource::IResourceManager* resourceManager = m_environment->getResourceServer()->getResourceManager();
		resource::ResourceRef<scene::Scene> scene(m_sceneGuid);
		if (resourceManager->bind(scene) && scene.validate())
			m_scene = scene.get();
		if (m_scene)
			m_worldRenderer = m_environment->getWorldServer()->createWorldRenderer(m_scene->getWorldRenderSettings(), nullptr);
		m_target = m_environment->getRenderServer()->createOffscreenTarget(render::TfR8G8B8A8, true);

		if (sound::SoundSystem* soundSystem = m_environment->getAudioServer()->getSoundSystem())
		{
			resource::ResourceRef<sound::Sound> tone(m_soundGuid);
			if (resourceManager->bind(tone) && tone.validate())
				channel = soundSystem->play(tone.get(), 1, false);
		}
	}

	void leave() override
	{
		m_journal->note("leave");
		if (m_worldRenderer)
			m_worldRenderer->destroy();
		m_worldRenderer = nullptr;
		if (m_target)
			m_target->destroy();
		m_target = nullptr;
		channel = nullptr;
		m_scene = nullptr;
	}

	int32_t update(IStateManager*, IUpdateControl&, const IUpdateInfo& info) override
	{
		if (m_scene)
			m_scene->update(info.getStateTime(), info.getSimulationDeltaTime());
		input::InputSystem* inputSystem = m_environment->getInputServer()->getInputSystem();
		Ref<input::IInputDevice> keyboard = inputSystem->getDevice(input::CategoryKeyboard);
		int32_t control = 0;
		if (keyboard && keyboard->getDefaultControl(input::DefaultControlType(SpaceControlType), control) && keyboard->getControlValue(control) > 0.5f)
			keySeen = true;
		return UrOk;
	}

	int32_t build(uint32_t frame, const IUpdateInfo& info) override
	{
		if (!m_worldRenderer || !m_scene)
			return 3;
		render::IRenderView* view = m_environment->getRenderServer()->getRenderView();
		world::WorldViewPerspective perspective;
		perspective.width = view->getWidth();
		perspective.height = view->getHeight();
		perspective.aspect = m_environment->getRenderServer()->getViewAspectRatio();
		perspective.fov = 1.5707964f;
		m_worldRenderer->createRenderView(perspective, m_worldRenderView);
		m_worldRenderView.setView(Matrix44::identity());
		m_worldRenderView.setTechnique(render::getParameterHandle(L"Default"));
		m_worldRenderer->build(m_worldRenderView, m_scene->getRootEntity(), int32_t(frame));
		++builds;
		return BrOk;
	}

	bool render(uint32_t frame, const IUpdateInfo&) override
	{
		render::IRenderView* view = m_environment->getRenderServer()->getRenderView();
		// Every frame slot has been built and drawn by now; the last frame was presented.
		if (m_renders == 4)
		{
			std::vector<uint8_t> read(size_t(m_target->getWidth()) * size_t(m_target->getHeight()) * 4);
			if (m_target->read(0, read.data()))
			{
				std::lock_guard<std::mutex> lock(m_pixelLock);
				m_pixels = std::move(read);
				m_pixelWidth = m_target->getWidth();
				m_pixelHeight = m_target->getHeight();
			}
		}
		if (!m_worldRenderer || !m_target || !view->begin(m_target, 0, false))
			return false;
		const render::Color4f black = { 0.0f, 0.0f, 0.0f, 1.0f };
		view->clear(render::ClearColor | render::ClearDepth, &black, 1.0f, 0);
		m_worldRenderer->render(world::WorldRenderer::WrfVisualOpaque | world::WorldRenderer::WrfVisualAlphaBlend, int32_t(frame));
		view->end();
		++m_renders;
		return true;
	}

	bool take(const IAction*) override { return true; }

	//! The pixel's bytes B, G, R, A from the probe, or none before it was taken; (0, 0) is the top left.
	std::vector<uint8_t> pixel(float u, float v) const
	{
		std::lock_guard<std::mutex> lock(m_pixelLock);
		if (m_pixels.empty())
			return {};
		const size_t x = size_t(u * float(m_pixelWidth - 1));
		const size_t y = size_t(v * float(m_pixelHeight - 1));
		const size_t at = (y * size_t(m_pixelWidth) + x) * 4;
		return std::vector<uint8_t>(m_pixels.begin() + at, m_pixels.begin() + at + 4);
	}

	bool probed() const
	{
		std::lock_guard<std::mutex> lock(m_pixelLock);
		return !m_pixels.empty();
	}

	bool hasWorldRenderer() const { return m_worldRenderer != nullptr; }

	std::atomic<bool> keySeen{ false };
	std::atomic<int32_t> builds{ 0 };
	Ref<sound::SoundChannel> channel;

private:
	IEnvironment* m_environment;
	Ref<Journal> m_journal;
	Guid m_sceneGuid;
	Guid m_soundGuid;
	Ref<scene::Scene> m_scene;
	Ref<world::WorldRenderer> m_worldRenderer;
	Ref<render::RenderTargetSet> m_target;
	world::WorldRenderView m_worldRenderView;
	std::atomic<int32_t> m_renders{ 0 };
	mutable std::mutex m_pixelLock;
	std::vector<uint8_t> m_pixels;
	int32_t m_pixelWidth = 0;
	int32_t m_pixelHeight = 0;
};

//! Makes the first state of a test over the content and keeps it for the test.
template <typename State>
class ContentStateFactory : public IStateFactory
{
public:
	ContentStateFactory(Journal* journal, const palisar::test::ApplicationContent& content) : m_journal(journal), m_content(content) {}

	Ref<IState> create(IEnvironment* environment) override
	{
		state = new State(environment, m_journal, m_content);
		return state;
	}

	Ref<State> state;

private:
	Ref<Journal> m_journal;
	const palisar::test::ApplicationContent& m_content;
};

using ApplicationStateFactory = ContentStateFactory<ApplicationState>;

/*! A state that runs a "Loader" thread, as the game's load state does, which creates bodies through
 * the physics server while the main thread steps physics every frame.
 */
class LoaderState : public IState
{
public:
	static constexpr int32_t BodyCount = 200;

	explicit LoaderState(IEnvironment* environment) : m_environment(environment) {}

	void enter() override
	{
		m_thread = ThreadManager::getInstance().create(bindFunctor(this, &LoaderState::load), L"Loader", -1);
		if (m_thread)
			m_thread->start();
	}

	void leave() override
	{
		if (m_thread)
		{
			m_thread->wait();
			ThreadManager::getInstance().destroy(m_thread);
			m_thread = nullptr;
		}
		for (physics::Body* body : m_bodies)
			body->destroy();
		m_bodies.clear();
	}

	int32_t update(IStateManager*, IUpdateControl&, const IUpdateInfo&) override
	{
		if (m_thread && m_thread->wait(0) && !loaded)
		{
			// The loaded bodies join the world here, on the main thread, between steps.
			for (physics::Body* body : m_bodies)
			{
				body->setEnable(true);
				body->setActive(true);
			}
			loaded = true;
		}
		++steps;
		return UrOk;
	}

	int32_t build(uint32_t, const IUpdateInfo&) override { return 3; }

	bool render(uint32_t, const IUpdateInfo&) override { return true; }

	bool take(const IAction*) override { return true; }

	//! Bodies lower now than where the loader put them; only once the loader has finished.
	int32_t countFallen() const
	{
		int32_t fallen = 0;
		for (size_t i = 0; i < m_bodies.size(); ++i)
		{
			if (m_bodies[i]->getTransform().getTranslation().y < m_startHeights[i])
				++fallen;
		}
		return fallen;
	}

	std::atomic<bool> loaded{ false };
	std::atomic<int32_t> steps{ 0 };
	std::atomic<int32_t> created{ 0 };

private:
	IEnvironment* m_environment;
	Thread* m_thread = nullptr;
	RefArray<physics::Body> m_bodies;
	std::vector<float> m_startHeights;

	void load()
	{
		physics::PhysicsManager* physicsManager = m_environment->getPhysicsServer()->getPhysicsManager();
		for (int32_t i = 0; i < BodyCount; ++i)
		{
			Ref<physics::SphereShapeDesc> shape = new physics::SphereShapeDesc();
			shape->setRadius(0.5f);
			Ref<physics::DynamicBodyDesc> desc = new physics::DynamicBodyDesc();
			desc->setShape(shape);
			Ref<physics::Body> body = physicsManager->createBody(desc);
			if (!body)
				continue;
			const float height = 10.0f + float(i / 20) * 2.0f;
			body->setTransform(Transform(Vector4(float(i % 20) * 2.0f, height, 0.0f, 1.0f), Quaternion()));
			m_startHeights.push_back(height);
			m_bodies.push_back(body);
			created.fetch_add(1);
		}
	}
};

class LoaderStateFactory : public IStateFactory
{
public:
	Ref<IState> create(IEnvironment* environment) override
	{
		state = new LoaderState(environment);
		return state;
	}

	Ref<LoaderState> state;
};

class ChannelEntityData : public world::EntityData
{
	KORVANE_RTTI_CLASS;
};

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"palisar.test.ChannelEntityData", 0, ChannelEntityData, world::EntityData)

//! Plays on a channel of the sound system until it is released, and notes its release.
class ChannelEntity : public world::Entity
{
public:
	ChannelEntity(Journal* journal, sound::SoundChannel* channel) : m_journal(journal), m_channel(channel) {}

	~ChannelEntity() override
	{
		m_journal->note("entity released");
		if (m_channel)
			m_channel->stop();
	}

	void update(const world::EntityUpdate*) override {}

private:
	Ref<Journal> m_journal;
	Ref<sound::SoundChannel> m_channel;
};

//! Holds the sound system for the entities it makes, as the game's entity factory does.
class ChannelEntityFactory : public world::IEntityFactory
{
public:
	ChannelEntityFactory(Journal* journal, sound::SoundSystem* soundSystem, sound::Sound* sound)
		: m_journal(journal), m_soundSystem(soundSystem), m_sound(sound)
	{
	}

	TypeSet getEntityTypes() const override { return { &ChannelEntityData::getClassTypeInfo() }; }

	Ref<world::Entity> createEntity(world::IEntityBuilder*, const world::EntityData&) const override
	{
		Ref<sound::SoundChannel> channel = m_soundSystem->play(m_sound, 1, false);
		return channel ? new ChannelEntity(m_journal, channel) : nullptr;
	}

private:
	Ref<Journal> m_journal;
	Ref<sound::SoundSystem> m_soundSystem;
	Ref<sound::Sound> m_sound;
};

/*! Enters a level as the game's load state does: binds the scene (left in the resource cache) and
 * builds an entity through the entity builder into an entity manager that only the builder keeps
 * after the build. It keeps nothing itself.
 */
class LevelState : public IState
{
public:
	LevelState(IEnvironment* environment, Journal* journal, const palisar::test::ApplicationContent& content)
		: m_environment(environment), m_journal(journal), m_content(content)
	{
	}

	void enter() override
	{
		resource::IResourceManager* resourceManager = m_environment->getResourceServer()->getResourceManager();
		sceneHandle = resourceManager->bindHandle<scene::Scene>(m_content.scene);
		resource::ResourceRef<sound::Sound> tone(m_content.sound);
		sound::SoundSystem* soundSystem = m_environment->getAudioServer()->getSoundSystem();
		if (!soundSystem || !resourceManager->bind(tone) || !tone.validate())
			return;
		world::IEntityBuilder* builder = m_environment->getWorldServer()->getEntityBuilder();
		builder->addFactory(new ChannelEntityFactory(m_journal, soundSystem, tone.get()));
		builder->begin(new world::EntityManager());
		entityBuilt = builder->create(Ref<ChannelEntityData>(new ChannelEntityData())) != nullptr;
		builder->end();
	}

	void leave() override { m_journal->note("leave"); }

	int32_t update(IStateManager*, IUpdateControl&, const IUpdateInfo&) override { return UrOk; }

	int32_t build(uint32_t, const IUpdateInfo&) override { return 3; }

	bool render(uint32_t, const IUpdateInfo&) override { return true; }

	bool take(const IAction*) override { return true; }

	Ref<resource::IResourceHandle> sceneHandle;
	bool entityBuilt = false;

private:
	IEnvironment* m_environment;
	Ref<Journal> m_journal;
	const palisar::test::ApplicationContent& m_content;
};

using LevelStateFactory = ContentStateFactory<LevelState>;

//! A real server that notes its destroy, so the order across servers can be checked.
template <typename Server>
class Noting : public Server
{
public:
	Noting(Journal* journal, const char* name) : m_journal(journal), m_name(name) {}

	void destroy() override
	{
		m_journal->note(std::string("destroy ") + m_name);
		Server::destroy();
	}

private:
	Ref<Journal> m_journal;
	const char* m_name;
};

//! The real servers, made and created as the server factory does, each noting its destroy.
class NotingServerFactory : public IServerFactory
{
public:
	explicit NotingServerFactory(Journal* journal) : m_journal(journal) {}

	Ref<IOnlineServer> createOnlineServer(const Settings* settings) override
	{
		Ref<OnlineServer> server = new Noting<OnlineServer>(m_journal, "online");
		return server->create(settings) ? server : nullptr;
	}

	Ref<IResourceServer> createResourceServer() override
	{
		Ref<ResourceServer> server = new ResourceServer();
		return server->create() ? server : nullptr;
	}

	Ref<IRenderServer> createRenderServer(const Settings* settings) override
	{
		Ref<RenderServer> server = new Noting<RenderServer>(m_journal, "render");
		return server->create(settings) ? server : nullptr;
	}

	Ref<IInputServer> createInputServer(const Settings* settings) override
	{
		Ref<InputServer> server = new Noting<InputServer>(m_journal, "input");
		return server->create(settings) ? server : nullptr;
	}

	Ref<IAudioServer> createAudioServer(const Settings* settings) override
	{
		Ref<AudioServer> server = new Noting<AudioServer>(m_journal, "audio");
		return server->create(settings) ? server : nullptr;
	}

	Ref<IPhysicsServer> createPhysicsServer(const Settings* settings) override
	{
		Ref<PhysicsServer> server = new Noting<PhysicsServer>(m_journal, "physics");
		return server->create(settings) ? server : nullptr;
	}

	Ref<IScriptServer> createScriptServer(const Settings* settings) override
	{
		Ref<ScriptServer> server = new Noting<ScriptServer>(m_journal, "script");
		return server->create(settings) ? server : nullptr;
	}

	Ref<IWorldServer> createWorldServer(const Settings* settings, IRenderServer* renderServer, IResourceServer* resourceServer) override
	{
		Ref<WorldServer> server = new Noting<WorldServer>(m_journal, "world");
		return server->create(settings, renderServer, resourceServer) ? server : nullptr;
	}

private:
	Ref<Journal> m_journal;
};

//! SDL's disk audio driver while it lives, writing what is played to a file of its own.
class DiskAudio
{
public:
	DiskAudio()
	{
		m_path = std::filesystem::temp_directory_path() / ("halvorn-framework-" + std::to_string(::getpid()) + ".raw");
		std::filesystem::remove(m_path);
		setenv("SDL_AUDIODRIVER", "disk", 1);
		setenv("SDL_DISKAUDIOFILE", m_path.c_str(), 1);
	}

	~DiskAudio()
	{
		setenv("SDL_AUDIODRIVER", "dummy", 1);
		unsetenv("SDL_DISKAUDIOFILE");
		std::filesystem::remove(m_path);
	}

	//! The largest magnitude of the 16-bit samples written so far.
	int32_t peak() const
	{
		std::ifstream file(m_path, std::ios::binary);
		const std::vector<uint8_t> raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		int32_t peak = 0;
		for (size_t i = 0; i + 1 < raw.size(); i += 2)
			peak = std::max(peak, std::abs(int32_t(int16_t(uint16_t(raw[i] | (raw[i + 1] << 8))))));
		return peak;
	}

private:
	std::filesystem::path m_path;
};

class TestApplicationTest : public palisar::test::MachineApplicationTest<>
{
protected:
	//! Runs frames until the test holds, at most the ceiling of frames (1 ms apart).
	template <typename Test>
	bool framesUntil(Test test, int32_t ceiling = 3000)
	{
		for (int32_t i = 0; i < ceiling; ++i)
		{
			if (test())
				return true;
			if (!application->update())
				return false;
			::usleep(1000);
		}
		return test();
	}

	void postKey(SDL_Keycode key, bool down)
	{
		auto* renderSystem = checkedCast<render::RenderSystemWin32>(application->getEnvironment()->getRenderServer()->getRenderSystem());
		ASSERT_TRUE(renderSystem);
		SDL_Event event = {};
		event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
		event.key.windowID = SDL_GetWindowID(win32::getSdlWindow(renderSystem->getWindow()));
		event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
		event.key.keysym.sym = key;
		ASSERT_EQ(1, SDL_PushEvent(&event));
	}

	Ref<Journal> journal = new Journal();
};

// The whole application headless on this machine's parts: the scene from the compact database is
// drawn through the world server's renderer on the render thread, the tone plays through the audio
// server into SDL's disk driver, a posted key is read through the input server, and shutdown goes
// in its fixed order.
TEST_F(TestApplicationTest, RunsASceneASoundAndAKeyAndShutsDownInOrder)
{
	DiskAudio disk;
	Ref<Settings> settings = palisar::test::machineSettings(content.connectionString(), true);
	settings->setProperty<PropertyBoolean>(L"Audio.Enabled", true);
	// A multisampled target cannot be read back.
	settings->setProperty<PropertyInteger>(L"Render.MultiSample", 0);

	korvane::test::LogCapture info(log::info);
	korvane::test::LogCapture errors(log::error);
	application = new Application(new NotingServerFactory(journal));
	Ref<ApplicationStateFactory> stateFactory = new ApplicationStateFactory(journal, content);
	ASSERT_TRUE(application->create(settings, stateFactory));
	ASSERT_TRUE(application->hasRenderThread());
	const Ref<ApplicationState> state = stateFactory->state;
	ASSERT_TRUE(state);
	EXPECT_TRUE(state->hasWorldRenderer());
	ASSERT_TRUE(state->channel) << "the tone did not start";

	// The state's own lines (its resources) come between the application's.
	std::vector<std::wstring> started;
	for (const std::wstring& line : info.lines())
	{
		if (line.rfind(L"Resource ", 0) != 0)
			started.push_back(line);
	}
	const std::vector<std::wstring> expectedStart = { L"Application started successfully; enter initial state...",
		L"Initial state ready; enter main loop...", L"Render thread started successfully" };
	ASSERT_GE(started.size(), 3u);
	EXPECT_EQ(expectedStart, std::vector<std::wstring>(started.end() - 3, started.end()));

	// The view of the offscreen driver counts as the active window; the keyboard is connected.
	EXPECT_TRUE(application->getEnvironment()->getRenderServer()->getRenderView()->isActive());
	ASSERT_TRUE(framesUntil([&] { return state->probed(); }));
	postKey(SDLK_SPACE, true);
	ASSERT_TRUE(framesUntil([&] { return state->keySeen.load(); }));
	postKey(SDLK_SPACE, false);
	ASSERT_TRUE(framesUntil([&] { return !state->channel->isPlaying(); }));

	// The quad covers the middle of the view in red; the corners stay cleared.
	EXPECT_EQ((std::vector<uint8_t>{ 0x00, 0x00, 0xFF, 0xFF }), state->pixel(0.5f, 0.5f));
	EXPECT_EQ((std::vector<uint8_t>{ 0x00, 0x00, 0x00, 0xFF }), state->pixel(0.02f, 0.02f));
	EXPECT_EQ((std::vector<uint8_t>{ 0x00, 0x00, 0x00, 0xFF }), state->pixel(0.98f, 0.98f));

	journal->clear();
	application->destroy();
	application = nullptr;
	EXPECT_EQ((std::vector<std::string>{ "leave", "destroy world", "destroy script", "destroy render", "destroy physics",
				  "destroy online", "destroy input", "destroy audio" }),
		journal->lines());
	EXPECT_TRUE(errors.lines().empty()) << std::string(errors.lines().front().begin(), errors.lines().front().end());
	// The tone at half scale reached the device.
	EXPECT_GT(disk.peak(), 8000);
}

// A quit inside a level: the level's entities, which the entity builder keeps after the build, and
// the resources the states left in the cache go as the application is destroyed, before the servers
// whose objects they hold; the entity stops its channel while the sound system is still there.
TEST_F(TestApplicationTest, ALevelsEntitiesAndCachedResourcesGoBeforeTheServers)
{
	Ref<Settings> settings = palisar::test::machineSettings(content.connectionString(), true);
	settings->setProperty<PropertyBoolean>(L"Audio.Enabled", true);
	application = new Application(new NotingServerFactory(journal));
	Ref<LevelStateFactory> stateFactory = new LevelStateFactory(journal, content);
	ASSERT_TRUE(application->create(settings, stateFactory));
	const Ref<LevelState> state = stateFactory->state;
	ASSERT_TRUE(state);
	ASSERT_TRUE(state->entityBuilt) << "no sound system or no channel";
	ASSERT_TRUE(state->sceneHandle && state->sceneHandle->get());
	ASSERT_TRUE(application->update());

	journal->clear();
	application->destroy();
	EXPECT_EQ((std::vector<std::string>{ "leave", "destroy world", "entity released", "destroy script", "destroy render",
				  "destroy physics", "destroy online", "destroy input", "destroy audio" }),
		journal->lines());
	EXPECT_FALSE(state->sceneHandle->get());
	application = nullptr;
}

// Bodies made by a loader thread while the main thread steps the world: the manager locks its step
// and its creation, the step leaves bodies out of the world alone, and the main thread enables the
// loaded bodies between steps (run under TSan).
TEST_F(TestApplicationTest, LoaderThreadCreatesBodiesWhileFramesStepPhysics)
{
	Ref<Settings> settings = palisar::test::machineSettings(content.connectionString(), true);
	application = new Application(new ServerFactory());
	Ref<LoaderStateFactory> stateFactory = new LoaderStateFactory();
	ASSERT_TRUE(application->create(settings, stateFactory));
	const Ref<LoaderState> state = stateFactory->state;
	ASSERT_TRUE(state);
	physics::PhysicsManager* physicsManager = application->getEnvironment()->getPhysicsServer()->getPhysicsManager();
	ASSERT_TRUE(physicsManager);

	ASSERT_TRUE(framesUntil([&] { return state->loaded.load(); }));
	EXPECT_EQ(LoaderState::BodyCount, state->created.load());
	const int32_t stepsAfterLoad = state->steps.load();
	ASSERT_TRUE(framesUntil([&] { return state->steps.load() > stepsAfterLoad + 30; }));
	int32_t count = 0;
	int32_t active = 0;
	physicsManager->getBodyCount(count, active);
	EXPECT_EQ(LoaderState::BodyCount, count);
	// Gravity has pulled every one of them down from where the loader put it.
	EXPECT_EQ(LoaderState::BodyCount, state->countFallen());
}

// What each change of the options screen applies to: the view and what is made after the
// reconfiguration; a mode the machine refuses leaves the old view and the old settings.
TEST_F(TestApplicationTest, ReconfigurationAppliesToWhatIsMadeAfterwardsAndARefusedModeKeepsTheOldView)
{
	Ref<Settings> settings = palisar::test::machineSettings(content.connectionString(), false, palisar::test::TestMachineRenderSystem::TypeName);
	settings->setProperty<PropertyInteger>(L"Render.DisplayMode/Width", 1024);
	settings->setProperty<PropertyInteger>(L"Render.DisplayMode/Height", 768);
	settings->setProperty<PropertyInteger>(L"Render.MultiSample", 0);
	application = new Application(new ServerFactory());
	Ref<ApplicationStateFactory> stateFactory = new ApplicationStateFactory(journal, content);
	ASSERT_TRUE(application->create(settings, stateFactory));
	IEnvironment* environment = application->getEnvironment();
	auto* renderServer = checkedCast<RenderServer>(environment->getRenderServer());
	auto* worldServer = checkedCast<WorldServer>(environment->getWorldServer());
	ASSERT_TRUE(renderServer && worldServer);
	render::IRenderView* view = renderServer->getRenderView();
	resource::IResourceManager* resourceManager = environment->getResourceServer()->getResourceManager();

	// A fresh scene from the database, with the shadow quality the scene factory allows now.
	auto sceneShadowQuality = [&] {
		resourceManager->flush(content.scene);
		resource::ResourceRef<scene::Scene> scene(content.scene);
		if (!resourceManager->bind(scene) || !scene.validate())
			return -1;
		return int32_t(scene.get()->getWorldRenderSettings()->m_shadowsQuality);
	};
	// The sample count of the targets a world renderer with a depth pass is made with.
	auto worldRendererSamples = [&] {
		palisar::test::TestMachineRenderSystem::clearTargetSetSamples();
		Ref<world::WorldRenderSettings> renderSettings = new world::WorldRenderSettings();
		renderSettings->m_depthPassEnabled = true;
		renderSettings->m_shadowsEnabled = false;
		Ref<world::WorldRenderer> renderer = worldServer->createWorldRenderer(renderSettings, nullptr);
		if (renderer)
			renderer->destroy();
		const std::vector<int32_t> samples = palisar::test::TestMachineRenderSystem::targetSetSamples();
		return samples.empty() ? -1 : samples.front();
	};
	auto reconfigure = [&] {
		environment->reconfigure();
		return application->update();
	};

	EXPECT_EQ(1024, view->getWidth());
	EXPECT_EQ(0, worldRendererSamples());
	EXPECT_EQ(int32_t(world::WorldRenderSettings::SqMedium), sceneShadowQuality());

	struct Row
	{
		const wchar_t* key;
		int32_t value;
		int32_t viewWidth;
		int32_t viewSamples;
		int32_t rendererSamples;
		int32_t shadowQuality;
	};
	const Row rows[] = {
		{ L"Render.MultiSample", 2, 1024, 2, 2, world::WorldRenderSettings::SqMedium },
		{ L"World.ShadowQuality", 0, 1024, 2, 2, world::WorldRenderSettings::SqNoFilter },
		{ L"Render.DisplayMode/Width", 800, 800, 2, 2, world::WorldRenderSettings::SqNoFilter },
		// Not a count a view can be asked for: the default takes its place.
		{ L"Render.MultiSample", 3, 800, 4, 4, world::WorldRenderSettings::SqNoFilter },
	};
	for (const Row& row : rows)
	{
		const std::string name(row.key, row.key + std::wcslen(row.key));
		settings->setProperty<PropertyInteger>(row.key, row.value);
		ASSERT_TRUE(reconfigure()) << name;
		EXPECT_EQ(row.viewWidth, view->getWidth()) << name;
		EXPECT_EQ(row.viewSamples, renderServer->getViewSettings().multiSample) << name;
		EXPECT_EQ(row.rendererSamples, worldServer->getMultiSample()) << name;
		EXPECT_EQ(row.rendererSamples, worldRendererSamples()) << name;
		EXPECT_EQ(row.shadowQuality, sceneShadowQuality()) << name;
	}
	EXPECT_EQ(4, settings->getProperty<PropertyInteger>(L"Render.MultiSample", 0));

	// The machine cannot give 640 × 480: the view stays as it was and so do the saved settings.
	palisar::test::TestMachineRenderSystem::refusedWidth = 640;
	settings->setProperty<PropertyInteger>(L"Render.DisplayMode/Width", 640);
	settings->setProperty<PropertyInteger>(L"Render.DisplayMode/Height", 480);
	korvane::test::LogCapture warnings(log::warning);
	EXPECT_TRUE(reconfigure());
	palisar::test::TestMachineRenderSystem::refusedWidth = 0;
	EXPECT_FALSE(application->hasFailed());
	EXPECT_EQ(800, view->getWidth());
	EXPECT_EQ(800, settings->getProperty<PropertyInteger>(L"Render.DisplayMode/Width", 0));
	EXPECT_EQ(768, settings->getProperty<PropertyInteger>(L"Render.DisplayMode/Height", 0));
	EXPECT_EQ((std::vector<std::wstring>{ L"Reconfiguration failed; previous settings restored" }), warnings.lines());
	EXPECT_TRUE(application->update());
}

}
