/*
 * Runs the end state against a small generated movie and checks which scene is updated, at what
 * time, and what is let go on leaving. The fixture stores the movie in a test database and adds a
 * factory that makes the two scenes and the sound. Movie commands choose the scene, and the
 * controllers of both scenes append to one step list in the factory, so its order is the order of
 * updates. Each test sets up keys, sound or factories before start(), because the state binds its
 * assets there, and then steps the machine. A transition stays pending until a test performs it.
 */
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Common/TestDatabase.h"
#include "Core/Settings/Settings.h"
#include "Flash/Action/ActionAssembler.h"
#include "Flash/FlashMovieResource.h"
#include "Flash/FlashMovieResourceFactory.h"
#include "Flash/SwfTimelineWriter.h"
#include "Flash/SwfWriter.h"
#include "Framework/Environment.h"
#include "Framework/IAudioServer.h"
#include "Resource/IResourceFactory.h"
#include "Scene/ISceneController.h"
#include "Scene/Scene.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/GameEnvironment.h"
#include "Shared/State/TheEndState.h"
#include "Shared/State/UnloadState.h"
#include "Sound/SoundChannel.h"
#include "Sound/SoundSystem.h"
#include "Sound/SoundTestObjects.h"
#include "World/Entity/EntityManager.h"
#include "World/Entity/GroupEntity.h"
#include "PlayerTestSupport.h"
#include "SharedTestSupport.h"
#include "StateMachine.h"

namespace game::test
{
namespace
{

namespace swf = korvane::flash::test;
using Key = input::DefaultControlType;

// Gives the end state the test's sound system. There is no surround environment, so the state has
// to play its sound without one.
class EndAudioServer : public palisar::IAudioServer
{
public:
	explicit EndAudioServer(sound::SoundSystem* soundSystem) : m_soundSystem(soundSystem) {}
	const TypeInfo& getTypeInfo() const override { return palisar::IAudioServer::getClassTypeInfo(); }
	sound::SoundSystem* getSoundSystem() override { return m_soundSystem; }
	sound::SurroundEnvironment* getSurroundEnvironment() override { return nullptr; }

private:
	Ref<sound::SoundSystem> m_soundSystem;
};

//! One scene update: which end scene ("first" or "second"), its time and delta.
struct SceneStep
{
	std::string scene;
	float time;
	float deltaTime;

	// The comparison is exact, floats included, so expected times must be built from the same 1/60
	// value that the machine steps with.
	bool operator==(const SceneStep&) const = default;
};

class NotingController : public scene::ISceneController
{
public:
	// The list belongs to the factory and is held by plain pointer, so the factory has to outlive
	// the scenes it makes.
	NotingController(std::string name, std::vector<SceneStep>* steps) : m_name(std::move(name)), m_steps(steps) {}
	void update(scene::Scene*, float time, float deltaTime) override { m_steps->push_back({ m_name, time, deltaTime }); }

private:
	std::string m_name;
	std::vector<SceneStep>* m_steps;
};

//! The two end scenes, each with a controller that notes its updates, and the end sound.
class EndFactory : public resource::IResourceFactory
{
public:
	TypeSet getResourceTypes() const override { return { &scene::Scene::getClassTypeInfo(), &sound::Sound::getClassTypeInfo() }; }
	bool isCacheable() const override { return true; }
	Ref<Object> create(resource::IResourceManager*, const TypeInfo& type, const Guid& guid) const override
	{
		// Counted before the type and GUID are looked at, so a refused request counts too. The map
		// is mutable because create() is const.
		++made[guid];
		if (&type == &sound::Sound::getClassTypeInfo())
			return guid == TheEndState::EndSoundGuid && withSound ? sound::test::makeConstantSound(44100, 1, 44100 * 60, 0.25f) : nullptr;
		const char* name = guid == TheEndState::FirstSceneGuid ? "first" : guid == TheEndState::SecondSceneGuid ? "second" : nullptr;
		if (!name)
			return nullptr;
		// Each call makes a new scene, but the controllers share one list and differ only by the
		// name they note.
		return new scene::Scene(new world::EntityManager(), new NotingController(name, &steps), new world::GroupEntity(), nullptr, nullptr);
	}

	bool withSound = true;
	mutable std::map<Guid, int32_t> made;
	mutable std::vector<SceneStep> steps;
};

//! A movie at 60 frames a second, one frame per step; each frame sends its commands, the last stops.
swf::Bytes endMovie(const std::vector<std::vector<std::pair<std::string, std::string>>>& frames)
{
	swf::Movie movie;
	// The frame rate is 8.8 fixed point, so 60 frames a second is 60 << 8 = 15360.
	movie.frameRate = 60 << 8;
	movie.frameCount = uint16_t(frames.size());
	for (size_t i = 0; i < frames.size(); ++i)
	{
		korvane::test::ActionAssembler code;
		for (const auto& [command, argument] : frames[i])
			code.getUrl("FSCommand:" + command, argument);
		// Without the stop the movie would loop to its first frame and choose the first scene
		// again.
		if (i + 1 == frames.size())
			code.op(korvane::test::op::Stop);
		movie.tags.push_back(swf::doAction(swf::actions(code.code())));
		movie.tags.push_back(swf::showFrame());
	}
	return swf::file(movie);
}

class TheEndStateTest : public ::testing::Test
{
public:
	void SetUp() override
	{
		ASSERT_TRUE(m_database.valid());
		// Six frames: scene 0, nothing, scene 0 again, an unrelated command followed by scene 1,
		// then 2, then an empty frame that stops. The unrelated command comes first in its frame
		// to show that it doesn't keep the next one from working.
		const swf::Bytes movie = endMovie({ { { "PlayScene", "0" } }, {}, { { "PlayScene", "0" } }, { { "Other", "" }, { "PlayScene", "1" } },
			{ { "PlayScene", "2" } }, {} });
		m_database.store(L"Movies/TheEnd", new flash::FlashMovieResource(), &movie, &TheEndState::EndMovieGuid);
		m_database.resourceManager->addFactory(new flash::FlashMovieResourceFactory(m_database.database));
		m_database.resourceManager->addFactory(m_factory);

		m_driver = new sound::test::CaptureDriver();
		m_soundSystem = new sound::SoundSystem(m_driver);
		sound::SoundSystemCreateDesc desc = testSoundDesc(4);
		ASSERT_TRUE(m_soundSystem->create(desc));

		m_inputSystem = new input::InputSystem();
		Ref<ScriptedDriver> driver = new ScriptedDriver();
		m_keyboard = new ScriptedDevice(input::CategoryKeyboard);
		driver->devices.push_back(m_keyboard);
		m_inputSystem->addDriver(driver);

		Ref<StaticGameInfo> description = makeDescription({ 2, 2 });
		m_gameEnvironment = new GameEnvironment(description, new DynamicGameData(description->createSaveGame(), description), nullptr);
		m_environment = new palisar::Environment(new Settings(), m_database.database, new EndAudioServer(m_soundSystem),
			new TestInputServer(m_inputSystem, nullptr), nullptr, nullptr, nullptr, new TestResourceServer(m_database.resourceManager), nullptr, nullptr);
	}

	void TearDown() override
	{
		// The machine and the state go first, since they use the sound system and the resources.
		// Only then is the sound system destroyed and the database closed.
		m_machine.reset();
		m_state = nullptr;
		m_soundSystem->destroy();
		m_database.close();
	}

	void start()
	{
		// May be called again in one test: the state and the machine are both replaced by new
		// ones.
		m_state = new TheEndState(m_environment, m_gameEnvironment);
		m_machine = std::make_unique<StateMachine>();
		m_machine->start(m_state);
	}

	korvane::test::TestDatabase m_database;
	Ref<EndFactory> m_factory = new EndFactory();
	Ref<sound::test::CaptureDriver> m_driver;
	Ref<sound::SoundSystem> m_soundSystem;
	Ref<input::InputSystem> m_inputSystem;
	Ref<ScriptedDevice> m_keyboard;
	Ref<GameEnvironment> m_gameEnvironment;
	Ref<palisar::Environment> m_environment;
	Ref<TheEndState> m_state;
	std::unique_ptr<StateMachine> m_machine;
};

}

TEST_F(TheEndStateTest, TheMovieSwitchesTheScenesWhileTheSoundPlays)
{
	start();
	ASSERT_TRUE(m_state->getMoviePlayer());
	ASSERT_TRUE(m_state->getFirstScene());
	ASSERT_TRUE(m_state->getSecondScene());
	EXPECT_FALSE(m_state->getCurrentScene());
	// The test keeps its own reference, so the channel can still be asked whether it plays after
	// the state has dropped it.
	Ref<sound::SoundChannel> channel = m_state->getSoundChannel();
	ASSERT_TRUE(channel);
	EXPECT_TRUE(channel->isPlaying());

	const float dt = 1.0f / 60.0f;
	m_machine->frame();
	EXPECT_EQ(m_state->getFirstScene(), m_state->getCurrentScene());
	m_machine->frame();
	// "PlayScene" "0" again restarts the first scene's time; "1" shows the second, "2" none.
	m_machine->frame();
	// The restart set the time to 0 and this frame added one step. Without the restart it would be
	// 3 * dt here.
	EXPECT_FLOAT_EQ(dt, m_state->getSceneTime());
	m_machine->frame();
	EXPECT_EQ(m_state->getSecondScene(), m_state->getCurrentScene());
	m_machine->frame();
	EXPECT_FALSE(m_state->getCurrentScene());
	// Runs well past the movie's last frame. No scene is chosen any more, so these frames add no
	// steps to the list.
	m_machine->frames(5);
	const std::vector<SceneStep> expected = { { "first", 0.0f, dt }, { "first", dt, dt }, { "first", 0.0f, dt }, { "second", 0.0f, dt } };
	EXPECT_EQ(expected, m_factory->steps);
	// The end of the movie alone doesn't leave the state; that takes a confirming key.
	EXPECT_FALSE(m_machine->manager->getPending());
	EXPECT_EQ(0, m_state->build(0, m_machine->info));
	EXPECT_TRUE(m_state->render(0, m_machine->info));

	// Confirming leads through the unload state; leaving stops the sound and lets the four assets go.
	m_keyboard->set(Key::KeySPACE, 1.0f);
	m_machine->frame();
	ASSERT_TRUE(checkedCast<UnloadState>(m_machine->manager->getPending()));
	m_machine->manager->performTransition();
	EXPECT_FALSE(channel->isPlaying());
	EXPECT_FALSE(m_state->getSoundChannel());
	// A count of 1 means the asset was made once for the whole run. The factory is cacheable, so a
	// new bind reaches create() again, giving 2, only if nothing kept the first one. The movie
	// comes from another factory and isn't counted.
	for (const Guid& guid : { TheEndState::FirstSceneGuid, TheEndState::SecondSceneGuid, TheEndState::EndSoundGuid })
	{
		EXPECT_EQ(1, m_factory->made[guid]);
		Ref<resource::IResourceHandle> handle = m_database.resourceManager->bind(guid == TheEndState::EndSoundGuid ? sound::Sound::getClassTypeInfo()
			: scene::Scene::getClassTypeInfo(), guid);
		EXPECT_EQ(2, m_factory->made[guid]);
	}
}

TEST_F(TheEndStateTest, ConfirmingInTheFirstUpdateLeavesAndTheUpdateStillRuns)
{
	// The key is down before the state starts, so the very first update already sees it.
	m_keyboard->set(Key::KeySPACE, 1.0f);
	start();
	EXPECT_EQ(0, m_machine->frame());
	EXPECT_TRUE(checkedCast<UnloadState>(m_machine->manager->getPending()));
	EXPECT_EQ(m_state->getFirstScene(), m_state->getCurrentScene());
	// The transition was already requested in this frame, yet the scene was chosen and updated
	// once.
	EXPECT_EQ(1u, m_factory->steps.size());
}

TEST_F(TheEndStateTest, WithoutTheSoundOrTheMovieOnlyTheirPartIsLeftOut)
{
	// The factory now returns null for the sound. The flush comes before start() so that no sound
	// made earlier can be used.
	m_factory->withSound = false;
	m_database.resourceManager->flush();
	start();
	EXPECT_FALSE(m_state->getSoundChannel());
	m_machine->frames(2);
	EXPECT_EQ(m_state->getFirstScene(), m_state->getCurrentScene());
	m_machine.reset();

	// Without the movie nothing chooses a scene: nothing is shown.
	korvane::test::LogCapture errors(log::error);
	// Only the scene and sound factory is put back, so a bind of the movie finds no factory for
	// its type. The sound is still switched off from the first half.
	m_database.resourceManager->flush();
	m_database.resourceManager->removeAllFactories();
	m_database.resourceManager->addFactory(m_factory);
	start();
	EXPECT_FALSE(m_state->getMoviePlayer());
	m_machine->frames(3);
	EXPECT_FALSE(m_state->getCurrentScene());
	// The movie is reported; the scenes are at hand.
	const std::vector<std::wstring> lines = errors.lines();
	// Just these two messages are looked at, as the absent sound may log lines of its own.
	EXPECT_EQ(1, std::count(lines.begin(), lines.end(), L"Unable to bind Flash movie"));
	EXPECT_EQ(0, std::count_if(lines.begin(), lines.end(), [](const std::wstring& line) { return line.find(L"end scene") != std::wstring::npos; }));
}

}
