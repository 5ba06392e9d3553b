#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Common/RenderFakes.h"
#include "Common/TestDatabase.h"
#include "Core/Settings/Settings.h"
#include "Flash/AccRenderingSupport.h"
#include "Flash/Action/ActionAssembler.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/Classes/AsKey.h"
#include "Flash/FlashMovieResource.h"
#include "Flash/FlashMovieResourceFactory.h"
#include "Flash/FlashMoviePlayer.h"
#include "Flash/FlashSprite.h"
#include "Flash/FlashSpriteInstance.h"
#include "Flash/SwfTestSupport.h"
#include "Flash/SwfTimelineWriter.h"
#include "Framework/Environment.h"
#include "Framework/IRenderServer.h"
#include "Framework/State/ReconfiguredAction.h"
#include "Resource/IResourceFactory.h"
#include "Scene/Scene.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Entity/SwfMeshDisplayRenderer.h"
#include "Shared/Entity/SwfMeshEntity.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Input/InputState.h"
#include "Shared/State/FrontEnd.h"
#include "Shared/State/FrontEndHooks.h"
#include "Shared/State/FrontEndState.h"
#include "Shared/State/LoadState.h"
#include "Sound/Sound.h"
#include "World/Entity/EntityManager.h"
#include "World/Entity/GroupEntity.h"
#include "PlayerTestSupport.h"
#include "SharedTestSupport.h"
#include "StateDeviceFixture.h"
#include "StateMachine.h"

namespace game::test
{
namespace
{

namespace swf = korvane::flash::test;
using Key = input::DefaultControlType;
using Commands = std::vector<std::pair<std::string, std::string>>;

//! Records nothing and draws nothing: the front end's tests look at the movie, not its pictures.
class QuietDisplayRenderer : public SwfMeshDisplayRenderer
{
public:
	bool create(resource::IResourceManager*, render::IRenderSystem*, float, float, uint32_t, bool) override { return true; }
	void build(int32_t, bool) override {}
	void render(render::IRenderView*, int32_t) override {}
	void destroy() override {}
	void begin(const flash::FlashMovie*, const flash::SwfColor&) override {}
	void beginMask(bool) override {}
	void endMask() override {}
	void renderShape(const flash::FlashMovie*, const Matrix33&, const flash::FlashShape*, const flash::SwfCxTransform&) override {}
	void renderMorphShape(const flash::FlashMovie*, const Matrix33&, const flash::FlashMorphShape*, const flash::SwfCxTransform&) override {}
	void renderGlyph(const flash::FlashMovie*, const Matrix33&, const flash::FlashShape*, const flash::SwfColor&, const flash::SwfCxTransform&) override {}
	void end() override {}
};

//! Keeps what the front end set and played.
class FakeMusic : public FrontEndMusic
{
public:
	void setTracks(const MusicResource& pair) override { tracks = { pair.first.getGuid(), pair.second.getGuid() }; }
	void setAmbientSound(const resource::ResourceRef<sound::Sound>& sound) override { ambient = sound.getGuid(); }
	void setMusicVolume(float volume) override { musicVolume = volume; }
	void setAmbientVolume(float volume) override { ambientVolume = volume; }
	void setSoundFxVolume(float volume) override { soundFxVolume = volume; }
	Fade getCrossfade() const override { return crossfade; }
	void setCrossfade(const Fade& fade) override { crossfade = fade; }
	void update(float) override { ++updates; }
	void playMenuSound(sound::Sound* sound) override { played.push_back(sound); }

	std::pair<Guid, Guid> tracks;
	Guid ambient;
	float musicVolume = -1.0f;
	float ambientVolume = -1.0f;
	float soundFxVolume = -1.0f;
	//! Not where a new player starts, so that the front end's own setting shows.
	Fade crossfade{ 0.5f, 0.5f, 0.0f, 0.0f };
	int32_t updates = 0;
	std::vector<sound::Sound*> played;
};

//! Serves a sound object per GUID, the same one while it is cached.
class SoundFactory : public resource::IResourceFactory
{
public:
	TypeSet getResourceTypes() const override { return { &sound::Sound::getClassTypeInfo() }; }
	bool isCacheable() const override { return true; }
	Ref<Object> create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const override
	{
		Ref<sound::Sound> sound = new sound::Sound(nullptr);
		made[guid] = sound;
		return sound;
	}

	mutable std::map<Guid, Ref<sound::Sound>> made;
};

//! Makes the front-end scene: a movie-textured mesh playing the menu movie given as bytes, or a scene without one. Counts what it made.
class SceneFactory : public resource::IResourceFactory
{
public:
	TypeSet getResourceTypes() const override { return { &scene::Scene::getClassTypeInfo() }; }
	bool isCacheable() const override { return true; }
	Ref<Object> create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const override
	{
		if (guid != FrontEndSceneGuid)
			return nullptr;
		++made;
		Ref<world::EntityManager> entityManager = new world::EntityManager();
		Ref<world::GroupEntity> root = new world::GroupEntity();
		if (withMenu)
		{
			Ref<flash::FlashMovie> movie = swf::readMovie(menuMovie);
			Ref<SwfMeshEntity> menu = new SwfMeshEntity();
			Ref<BoxMeshEntity> box = new BoxMeshEntity(Transform::identity(), Aabb(Vector4(-1.0f, -1.0f, 0.0f, 1.0f), Vector4(1.0f, 1.0f, 0.0f, 1.0f)));
			EXPECT_TRUE(movie && menu->create(box, nullptr, renderSystem, resource::ResourceRef<flash::FlashMovie>(movie.ptr()), new QuietDisplayRenderer(), 64, 64));
			entityManager->addEntity(L"Menu", menu);
			root->addEntity(menu);
		}
		return new scene::Scene(entityManager, nullptr, root, nullptr, nullptr);
	}

	swf::Bytes menuMovie;
	bool withMenu = true;
	mutable int32_t made = 0;
	Ref<korvane::test::NullRenderSystem> renderSystem = new korvane::test::NullRenderSystem();
};

//! A frame that runs the commands (FSCommand name and argument) and stops.
std::vector<swf::Bytes> commandFrame(const std::string& label, const Commands& commands)
{
	korvane::test::ActionAssembler code;
	for (const auto& [command, argument] : commands)
		code.getUrl("FSCommand:" + command, argument);
	code.op(korvane::test::op::Stop);
	return { swf::frameLabel(label), swf::doAction(swf::actions(code.code())), swf::showFrame() };
}

//! A movie at 60 frames a second of the frames given.
swf::Bytes movieOf(const std::vector<std::vector<swf::Bytes>>& frames)
{
	swf::Movie movie;
	movie.frameRate = 60 << 8;
	movie.frameCount = uint16_t(frames.size());
	for (const std::vector<swf::Bytes>& frame : frames)
		movie.tags.insert(movie.tags.end(), frame.begin(), frame.end());
	return swf::file(movie);
}

class FrontEndStateTest : public ::testing::Test
{
public:
	void SetUp() override
	{
		ASSERT_TRUE(m_database.valid());
		const swf::Bytes overlay = movieOf({ commandFrame("Start", {}), commandFrame("FadeOut", {}), commandFrame("FadeOutEnd", {}) });
		m_database.store(L"Movies/FrontEnd", new flash::FlashMovieResource(), &overlay, &FrontEndMenuMovieGuid);
		m_database.resourceManager->addFactory(new flash::FlashMovieResourceFactory(m_database.database));
		m_database.resourceManager->addFactory(m_scenes);
		m_database.resourceManager->addFactory(m_sounds);

		m_inputSystem = new input::InputSystem();
		Ref<ScriptedDriver> driver = new ScriptedDriver();
		m_keyboard = new ScriptedDevice(input::CategoryKeyboard);
		m_pad = new ScriptedDevice(input::CategoryJoystick);
		driver->devices.push_back(m_keyboard);
		driver->devices.push_back(m_pad);
		m_inputSystem->addDriver(driver);

		m_description = makeDescription({ 3, 10, 5 });
		GameInfo* gameInfo = m_description->getGameInfo();
		resource::ResourceRef<sound::Sound>* sounds[] = { &gameInfo->m_menuSoundEnter, &gameInfo->m_menuSoundBack, &gameInfo->m_menuSoundSelect,
			&gameInfo->m_menuSoundConfirm, &gameInfo->m_menuSoundChange, &gameInfo->m_menuSoundTest, &gameInfo->m_menuSoundFailLocked,
			&gameInfo->m_frontendMusicBegin, &gameInfo->m_frontendMusicMenu, &gameInfo->m_loadingSound };
		for (uint32_t i = 0; i < std::size(sounds); ++i)
			*sounds[i] = guidOf(600 + i);
		m_saveGame = m_description->createSaveGame();
		m_saveGame->m_musicVolume = 0.7f;
		m_saveGame->m_soundFxVolume = 0.4f;
		m_gameEnvironment = new GameEnvironment(m_description, new DynamicGameData(m_saveGame, m_description), nullptr);
		m_environment = new palisar::Environment(new Settings(), m_database.database, nullptr, new TestInputServer(m_inputSystem, nullptr),
			nullptr, nullptr, nullptr, new TestResourceServer(m_database.resourceManager), nullptr, nullptr);

		FrontEndHooks& hooks = getFrontEndHooks();
		hooks.createMusic = [this](palisar::IEnvironment* environment) {
			EXPECT_EQ(m_environment.ptr(), environment);
			m_music = new FakeMusic();
			++m_musicMade;
			return Ref<FrontEndMusic>(m_music);
		};
		hooks.offerMovieClasses = [this](flash::FlashMoviePlayer* menuPlayer, palisar::IEnvironment* environment, GameEnvironment* gameEnvironment) {
			m_offeredTo.push_back(menuPlayer);
			EXPECT_EQ(m_environment.ptr(), environment);
			EXPECT_EQ(m_gameEnvironment.ptr(), gameEnvironment);
			return flash::ActionValue(m_levelStats);
		};
	}

	void TearDown() override
	{
		m_machine.reset();
		m_state = nullptr;
		getFrontEndHooks() = defaultFrontEndHooks();
		m_database.close();
	}

	//! A front end whose menu movie runs the commands in its first frame, entered on a fresh state machine.
	void start(const Commands& commands, bool intro = false)
	{
		m_scenes->menuMovie = movieOf({ commandFrame("Menu", commands) });
		m_state = new FrontEndState(m_environment, m_gameEnvironment, intro);
		m_machine = std::make_unique<StateMachine>();
		m_machine->start(m_state);
	}

	int32_t frame() { return m_machine->frame(); }

	void frames(int32_t count) { m_machine->frames(count); }

	//! Whether the menu movie's Key object holds the key down.
	bool menuKeyDown(int32_t keyCode) const
	{
		const flash::ActionValue key = m_state->getMenuPlayer()->getGlobal(L"Key");
		const flash::AsKey* asKey = key.isObject() ? checkedCast<const flash::AsKey>(key.getObject()) : nullptr;
		EXPECT_TRUE(asKey);
		return asKey && asKey->isDown(keyCode);
	}

	//! The current frame's index of the overlay's root sprite for a label.
	int32_t overlayLabel(const wchar_t* label) const { return m_state->getOverlayPlayer()->getMovie()->getMovieClip()->findFrame(label); }

	int32_t overlayFrame() const { return int32_t(m_state->getOverlayPlayer()->getMovieInstance()->getCurrentFrame()); }

	std::vector<std::wstring> playedSounds() const
	{
		const wchar_t* names[] = { L"Enter", L"Back", L"Select", L"Confirm", L"Change", L"Test", L"FailLocked" };
		std::vector<std::wstring> result;
		for (sound::Sound* played : m_music->played)
		{
			std::wstring name = L"?";
			for (uint32_t i = 0; i < 7; ++i)
			{
				if (m_sounds->made[guidOf(600 + i)].ptr() == played)
					name = names[i];
			}
			result.push_back(name);
		}
		return result;
	}

	korvane::test::TestDatabase m_database;
	Ref<SceneFactory> m_scenes = new SceneFactory();
	Ref<SoundFactory> m_sounds = new SoundFactory();
	Ref<input::InputSystem> m_inputSystem;
	Ref<ScriptedDevice> m_keyboard;
	Ref<ScriptedDevice> m_pad;
	Ref<StaticGameInfo> m_description;
	Ref<SaveGameData> m_saveGame;
	Ref<GameEnvironment> m_gameEnvironment;
	Ref<palisar::Environment> m_environment;
	Ref<flash::ActionObject> m_levelStats = new flash::ActionObject();
	std::vector<flash::FlashMoviePlayer*> m_offeredTo;
	Ref<FakeMusic> m_music;
	int32_t m_musicMade = 0;
	Ref<FrontEndState> m_state;
	std::unique_ptr<StateMachine> m_machine;
};


//! The front end on the device (headless): its overlay movie drawn over the view it is given.
class FrontEndDeviceTest : public StateDeviceFixture<FrontEndState>
{
public:
	void SetUp() override
	{
		swf::AccRenderingFixture::SetUp();
		if (HasFatalFailure())
			return;
		// The overlay: the left half red at "Start", all green at "FadeOut"; the rest of the view is the overlay's to leave alone.
		swf::Movie overlay = swf::squareMovie({ swf::filledRectangleShape(1, 0, 0, 640, 1280, swf::Fill::solid({ 255, 0, 0, 255 })),
			swf::filledRectangleShape(2, 0, 0, 1280, 1280, swf::Fill::solid({ 0, 255, 0, 255 })), swf::frameLabel("Start"), swf::place(1, 1),
			stopAction() });
		overlay.tags.insert(overlay.tags.end(), { swf::frameLabel("FadeOut"), swf::removeObject2(1), swf::place(1, 2), stopAction(), swf::showFrame(),
			swf::frameLabel("FadeOutEnd"), stopAction(), swf::showFrame() });
		overlay.frameCount = 3;
		const swf::Bytes bytes = swf::file(overlay);
		assets.store(L"Movies/FrontEnd", new flash::FlashMovieResource(), &bytes, &FrontEndMenuMovieGuid);
		assets.resourceManager->addFactory(new flash::FlashMovieResourceFactory(assets.database));
		assets.resourceManager->addFactory(scenes);

		makeEnvironment({ 3, 10 });
	}

	Ref<SceneFactory> scenes = new SceneFactory();
};

}

TEST_F(FrontEndStateTest, EnteringSetsUpMusicMoviesAndTheMenusClasses)
{
	start({});
	ASSERT_TRUE(m_music);
	EXPECT_EQ(std::make_pair(guidOf(607), guidOf(608)), m_music->tracks);
	EXPECT_EQ(guidOf(609), m_music->ambient);
	EXPECT_EQ(0.0f, m_music->musicVolume);
	EXPECT_EQ(1.0f, m_music->ambientVolume);
	EXPECT_EQ(1.0f, m_music->crossfade.current);
	EXPECT_EQ(1.0f, m_music->crossfade.target);
	ASSERT_TRUE(m_state->getOverlayPlayer());
	ASSERT_TRUE(m_state->getMenuEntity());
	EXPECT_EQ(8.0f, m_state->getSceneSpeed());
	EXPECT_EQ(-1.0f, m_state->getSwitchTime());

	// The classes are offered to the menu movie once; the LevelStats class is kept until leaving.
	ASSERT_TRUE(m_state->getMenuPlayer());
	EXPECT_EQ(std::vector<flash::FlashMoviePlayer*>{ m_state->getMenuPlayer() }, m_offeredTo);
	EXPECT_EQ(m_levelStats.ptr(), m_state->getLevelStatsClass().getObject());

	// Each update: the music, and its volumes from the save game.
	frame();
	EXPECT_EQ(1, m_music->updates);
	EXPECT_EQ(0.7f, m_music->musicVolume);
	EXPECT_EQ(0.0f, m_music->ambientVolume);
	EXPECT_EQ(0.4f, m_music->soundFxVolume);

	m_state->leave();
	EXPECT_TRUE(m_state->getLevelStatsClass().isUndefined());
	m_state->enter();
	EXPECT_EQ(2u, m_offeredTo.size());

	// Without hooks the front end runs without music and without the classes.
	m_machine.reset();
	getFrontEndHooks() = FrontEndHooks();
	m_music = nullptr;
	start({ { "PlayMenuSoundEnter", "" }, { "SetMenuTune", "0" } });
	frames(3);
	EXPECT_FALSE(m_state->getMusic());
	EXPECT_TRUE(m_state->getLevelStatsClass().isUndefined());
}

TEST_F(FrontEndStateTest, MovieCommands)
{
	struct Case
	{
		const char* name;
		Commands commands;
		std::function<void(FrontEndStateTest&)> check;
		std::vector<std::wstring> errors;
	};
	auto fade = [](FrontEndStateTest& t, Fade expected) {
		const Fade actual = t.m_music->crossfade;
		EXPECT_EQ(expected.current, actual.current);
		EXPECT_EQ(expected.target, actual.target);
		EXPECT_EQ(expected.timer, actual.timer);
		EXPECT_EQ(expected.duration, actual.duration);
	};
	auto selected = [](FrontEndStateTest& t, int32_t group, int32_t level) {
		EXPECT_EQ(group, t.m_state->getSelectedGroup());
		EXPECT_EQ(level, t.m_state->getSelectedLevel());
	};
	const Case cases[] = {
		{ "menu sounds in order", { { "PlayMenuSoundEnter", "" }, { "PlayMenuSoundChange", "" }, { "PlayMenuSoundConfirm", "" }, { "PlayMenuSoundTest", "" },
			{ "PlayMenuSoundFailLocked", "" }, { "PlayMenuSoundBack", "" }, { "PlayMenuSoundSelect", "" }, { "PlayMenuSound", "" } },
			[](FrontEndStateTest& t) {
				EXPECT_EQ((std::vector<std::wstring>{ L"Enter", L"Change", L"Confirm", L"Test", L"FailLocked", L"Back", L"Select" }), t.playedSounds());
			}, {} },
		{ "menu tune at once", { { "SetMenuTune", "0" } }, [&](FrontEndStateTest& t) { fade(t, { 0.0f, 0.0f, 0.0f, 0.0f }); }, {} },
		{ "menu tune over two seconds", { { "SetMenuTune", "2" } }, [&](FrontEndStateTest& t) { fade(t, { 1.0f, 0.0f, 2.0f, 2.0f }); }, {} },
		{ "menu tune again starts no new fade", { { "SetMenuTune", "0" }, { "SetMenuTune", "2" } },
			[&](FrontEndStateTest& t) { fade(t, { 0.0f, 0.0f, 0.0f, 0.0f }); }, {} },
		{ "begin tune after the menu tune", { { "SetMenuTune", "0" }, { "SetBeginTune", "1.5" } },
			[&](FrontEndStateTest& t) { fade(t, { 0.0f, 1.0f, 1.5f, 1.5f }); }, {} },
		{ "a fade from the old target", { { "SetMenuTune", "3" }, { "SetBeginTune", "1" } },
			[&](FrontEndStateTest& t) { fade(t, { 0.0f, 1.0f, 1.0f, 1.0f }); }, {} },
		{ "a time below a microsecond is at once", { { "SetMenuTune", "0.0000005" } }, [&](FrontEndStateTest& t) { fade(t, { 0.0f, 0.0f, 0.0f, 0.0f }); }, {} },
		{ "NaN is at once", { { "SetMenuTune", "NaN" } }, [&](FrontEndStateTest& t) { fade(t, { 0.0f, 0.0f, 0.0f, 0.0f }); }, {} },
		{ "a word is at once", { { "SetMenuTune", "slow" } }, [&](FrontEndStateTest& t) { fade(t, { 0.0f, 0.0f, 0.0f, 0.0f }); }, {} },
		{ "an overflowing time is at once", { { "SetMenuTune", "1e40" } }, [&](FrontEndStateTest& t) { fade(t, { 0.0f, 0.0f, 0.0f, 0.0f }); }, {} },
		{ "group and level", { { "SetGroup", "2" }, { "SetLevel", "4" } }, [&](FrontEndStateTest& t) { selected(t, 2, 4); }, {} },
		{ "text that is not a number selects 0", { { "SetGroup", "2" }, { "SetLevel", "3" }, { "SetGroup", "two" }, { "SetLevel", "" } },
			[&](FrontEndStateTest& t) { selected(t, 0, 0); }, {} },
		// The pair is checked by "LoadLevel" only, so the level may come before its group.
		{ "a level set before its group", { { "SetLevel", "7" }, { "SetGroup", "1" } }, [&](FrontEndStateTest& t) { selected(t, 1, 7); }, {} },
		{ "a group outside the description is kept until a load", { { "SetGroup", "3" }, { "SetLevel", "-2" } },
			[&](FrontEndStateTest& t) { selected(t, 3, -2); }, {} },
		{ "a load outside the description is refused with a line", { { "SetGroup", "3" }, { "LoadLevel", "" } },
			[&](FrontEndStateTest& t) { EXPECT_FALSE(t.m_state->getNextState()); },
			{ L"LoadLevel failed; level 0 of group 3 is not in the game description" } },
		{ "a load of a level outside its group is refused with a line", { { "SetGroup", "2" }, { "SetLevel", "5" }, { "LoadLevel", "" } },
			[&](FrontEndStateTest& t) { EXPECT_FALSE(t.m_state->getNextState()); },
			{ L"LoadLevel failed; level 5 of group 2 is not in the game description" } },
		{ "other commands are ignored", { { "PauseActionQuitGame", "" }, { "SetMenuTune", "0" } },
			[&](FrontEndStateTest& t) {
				fade(t, { 0.0f, 0.0f, 0.0f, 0.0f });
				EXPECT_EQ(-1.0f, t.m_state->getSwitchTime());
			}, {} },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		start(c.commands);
		korvane::test::LogCapture errors(log::error);
		// The first update runs the movie's first frame; the second takes its commands.
		frames(2);
		c.check(*this);
		EXPECT_EQ(c.errors, errors.lines());
	}
}

TEST_F(FrontEndStateTest, LoadLevelSwitchesHalfASecondLater)
{
	m_description->getGameInfo()->m_levelGroups[2]->m_levelInfos[4]->m_twoDmode = true;
	// The level may be set before its group; "LoadLevel" takes the pair.
	start({ { "SetLevel", "4" }, { "SetGroup", "2" }, { "LoadLevel", "" }, { "SetGroup", "0" } });
	frames(2);
	Ref<LoadState> next = checkedCast<LoadState>(m_state->getNextState());
	ASSERT_TRUE(next);
	EXPECT_EQ(levelGuid(2, 4), next->getLevelGuid());
	EXPECT_TRUE(next->isOrthographic());
	EXPECT_EQ(overlayLabel(L"FadeOut"), overlayFrame());
	const float switchTime = m_state->getSwitchTime();
	EXPECT_FLOAT_EQ(1.0f / 60.0f + 0.5f, switchTime);

	// While the overlay fades, the command behind "LoadLevel" waits and no input reaches the menu:
	// none is read, so the keys wait in the devices for the next screen.
	m_keyboard->set(Key::KeyDOWN, 1.0f);
	const int32_t reads = m_keyboard->reads;
	for (int32_t count = 0; !m_machine->manager->getPending() && count < 100; ++count)
	{
		const float stateTime = m_machine->info.getStateTime();
		frame();
		EXPECT_EQ(stateTime >= switchTime, m_machine->manager->getPending() != nullptr);
	}
	EXPECT_EQ(next.ptr(), m_machine->manager->getPending());
	EXPECT_EQ(2, m_state->getSelectedGroup());
	EXPECT_FALSE(menuKeyDown(FrontEndState::MkDown));
	EXPECT_EQ(reads, m_keyboard->reads);
	EXPECT_FALSE(m_state->getNextState());
	EXPECT_EQ(-1.0f, m_state->getSwitchTime());
}

TEST_F(FrontEndStateTest, ALevelThatCannotBeLoadedIsIgnoredAndTheRestWaits)
{
	// Level 3 of group 0 has no GUID: the command is dropped, those behind it run in the next update.
	m_description->getGameInfo()->m_levelGroups[0]->m_levelInfos[2]->m_guid = Guid();
	start({ { "SetLevel", "2" }, { "LoadLevel", "" }, { "PlayMenuSoundBack", "" } });
	korvane::test::LogCapture errors(log::error);
	frames(2);
	EXPECT_EQ(std::vector<std::wstring>{ L"LoadLevel failed; level 2 of group 0 has no GUID" }, errors.lines());
	EXPECT_FALSE(m_state->getNextState());
	EXPECT_EQ(-1.0f, m_state->getSwitchTime());
	EXPECT_TRUE(playedSounds().empty());
	frame();
	EXPECT_EQ(std::vector<std::wstring>{ L"Back" }, playedSounds());
}

TEST_F(FrontEndStateTest, QuitGameEndsTheUpdateAndTheLoadBehindItNeverRuns)
{
	start({ { "SetGroup", "1" }, { "QuitGame", "" }, { "LoadLevel", "" } });
	EXPECT_EQ(0, frame());
	EXPECT_EQ(0, frame());
	EXPECT_FALSE(m_state->getNextState());
	EXPECT_EQ(overlayLabel(L"FadeOutEnd"), overlayFrame());
	const float switchTime = m_state->getSwitchTime();
	ASSERT_GT(switchTime, 0.0f);

	int32_t result = 0;
	int32_t count = 0;
	for (; count < 100 && result == 0; ++count)
	{
		const float stateTime = m_machine->info.getStateTime();
		result = frame();
		EXPECT_EQ(result == 2, stateTime >= switchTime);
	}
	EXPECT_EQ(2, result);
	EXPECT_NEAR(30, count, 1);
	EXPECT_FALSE(m_machine->manager->getPending());
	EXPECT_FALSE(m_state->getNextState());
	// Ended: the queued "LoadLevel" stays in the movie, never taken.
	std::wstring command;
	std::wstring argument;
	ASSERT_TRUE(m_state->getMenuPlayer()->getFsCommand(command, argument));
	EXPECT_EQ(L"LoadLevel", command);
}

TEST_F(FrontEndStateTest, TheIntroAndItsSpeedUp)
{
	// Without a key the intro's eight seconds run at normal speed, deaf to the menu keys.
	start({}, true);
	frames(60);
	EXPECT_EQ(1.0f, m_state->getSceneSpeed());
	EXPECT_NEAR(1.0f, m_state->getSceneTime(), 1e-4f);

	// A menu key speeds the scene up; that press is not passed on.
	m_keyboard->set(Key::KeyRETURN, 1.0f);
	frame();
	EXPECT_EQ(8.0f, m_state->getSceneSpeed());
	EXPECT_NEAR(1.0f + 8.0f / 60.0f, m_state->getSceneTime(), 1e-4f);
	EXPECT_FALSE(menuKeyDown(FrontEndState::MkSelect));
	m_keyboard->set(Key::KeyRETURN, 0.0f);
	frame();

	// From the next update on, the menu gets the keys.
	m_keyboard->set(Key::KeyLEFT, 1.0f);
	frame();
	EXPECT_TRUE(menuKeyDown(FrontEndState::MkLeft));
	m_keyboard->set(Key::KeyLEFT, 0.0f);
	frame();
	EXPECT_FALSE(menuKeyDown(FrontEndState::MkLeft));

	// The rest of the eight seconds pass eight times faster, then the scene runs at normal speed.
	int32_t count = 0;
	while (m_state->getSceneSpeed() > 1.0f && count < 100)
	{
		frame();
		++count;
	}
	EXPECT_NEAR(8.0f, m_state->getSceneTime(), 8.0f / 60.0f);
	EXPECT_NEAR((8.0f - 1.0f) * 60.0f / 8.0f - 3.0f, float(count), 2.0f);
	const float sceneTime = m_state->getSceneTime();
	frame();
	EXPECT_NEAR(sceneTime + 1.0f / 60.0f, m_state->getSceneTime(), 1e-4f);

	// Without a key the intro ends after its eight seconds, and the menu hears keys from then.
	start({}, true);
	frames(479);
	EXPECT_LT(m_state->getSceneTime(), 8.0f);
	m_keyboard->set(Key::KeyUP, 1.0f);
	frame();
	EXPECT_FALSE(menuKeyDown(FrontEndState::MkUp));
	EXPECT_EQ(1.0f, m_state->getSceneSpeed());
	m_keyboard->set(Key::KeyUP, 0.0f);
	frame();
	m_keyboard->set(Key::KeyUP, 1.0f);
	frame();
	EXPECT_TRUE(menuKeyDown(FrontEndState::MkUp));
	m_keyboard->set(Key::KeyUP, 0.0f);

	// Entered from a level: the eight seconds take one, and the menu hears keys at once: from the
	// update after its first frame, which makes its key listener.
	start({}, false);
	EXPECT_EQ(8.0f, m_state->getSceneSpeed());
	m_keyboard->set(Key::KeySPACE, 1.0f);
	frame();
	EXPECT_FALSE(menuKeyDown(FrontEndState::MkConfirm));
	frame();
	EXPECT_TRUE(menuKeyDown(FrontEndState::MkConfirm));
	m_keyboard->set(Key::KeySPACE, 0.0f);
	frames(57);
	EXPECT_EQ(8.0f, m_state->getSceneSpeed());
	frames(2);
	EXPECT_EQ(1.0f, m_state->getSceneSpeed());
}

TEST_F(FrontEndStateTest, TheMenuKeyFeed)
{
	struct Case
	{
		const char* name;
		ScriptedDevice* device;
		Key control;
		int32_t keyCode;
	};
	const Case cases[] = {
		{ "Return selects: J", m_keyboard, Key::KeyRETURN, FrontEndState::MkSelect },
		{ "Escape cancels: H", m_keyboard, Key::KeyESCAPE, FrontEndState::MkCancel },
		{ "Space confirms: K", m_keyboard, Key::KeySPACE, FrontEndState::MkConfirm },
		{ "pad button 2 goes back: L", m_pad, Key::Button2, FrontEndState::MkBack },
		{ "pad button 1 confirms: K", m_pad, Key::Button1, FrontEndState::MkConfirm },
		{ "up", m_keyboard, Key::KeyUP, FrontEndState::MkUp },
		{ "W is up too", m_keyboard, Key::KeyW, FrontEndState::MkUp },
		{ "down", m_keyboard, Key::KeyDOWN, FrontEndState::MkDown },
		{ "S is down too", m_keyboard, Key::KeyS, FrontEndState::MkDown },
		{ "left", m_keyboard, Key::KeyLEFT, FrontEndState::MkLeft },
		{ "A is left too", m_keyboard, Key::KeyA, FrontEndState::MkLeft },
		{ "right", m_keyboard, Key::KeyRIGHT, FrontEndState::MkRight },
		{ "D is right too", m_keyboard, Key::KeyD, FrontEndState::MkRight },
	};
	start({});
	frame();
	const int32_t allCodes[] = { 37, 38, 39, 40, 72, 74, 75, 76 };
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		c.device->set(c.control, 1.0f);
		frame();
		for (int32_t code : allCodes)
			EXPECT_EQ(code == c.keyCode, menuKeyDown(code)) << code;
		c.device->set(c.control, 0.0f);
		frame();
		EXPECT_FALSE(menuKeyDown(c.keyCode));
	}

	// Straight: one key-down on the press, one key-up on the release, nothing while held.
	Ref<InputState> input = new InputState();
	Ref<flash::FlashMoviePlayer> player = m_state->getMenuPlayer();
	EXPECT_FALSE(FrontEndState::feedMenuKeys(player, nullptr));
	EXPECT_FALSE(FrontEndState::feedMenuKeys(nullptr, input));
	m_keyboard->set(Key::KeyRETURN, 1.0f);
	input->update(m_inputSystem);
	EXPECT_TRUE(FrontEndState::feedMenuKeys(player, input));
	input->update(m_inputSystem);
	EXPECT_FALSE(FrontEndState::feedMenuKeys(player, input));
	m_keyboard->set(Key::KeyRETURN, 0.0f);
	input->update(m_inputSystem);
	EXPECT_TRUE(FrontEndState::feedMenuKeys(player, input));
}

TEST_F(FrontEndStateTest, TheSceneReloadedOrLostAndAFrontEndWithoutAMenu)
{
	start({});
	frame();
	ASSERT_EQ(1, m_scenes->made);
	scene::Scene* first = m_state->getScene();
	m_database.resourceManager->reload(FrontEndSceneGuid, true);
	EXPECT_EQ(0, frame());
	EXPECT_NE(first, m_state->getScene());
	m_database.resourceManager->flush(FrontEndSceneGuid);
	EXPECT_EQ(-1, frame());

	// A reconfiguration builds everything anew and keeps the music.
	start({ { "SetMenuTune", "0" } });
	frames(2);
	FakeMusic* music = m_music;
	const int32_t made = m_scenes->made;
	Ref<palisar::ReconfiguredAction> reconfigured = new palisar::ReconfiguredAction();
	EXPECT_TRUE(m_state->take(reconfigured));
	EXPECT_EQ(made + 1, m_scenes->made);
	EXPECT_EQ(music, m_state->getMusic());
	EXPECT_EQ(0.0f, music->crossfade.target);

	// A scene without a movie-textured mesh: no classes, no input, no commands; the scene runs.
	m_scenes->withMenu = false;
	m_offeredTo.clear();
	start({});
	frames(10);
	EXPECT_TRUE(m_offeredTo.empty());
	EXPECT_FALSE(m_state->getMenuEntity());
	EXPECT_FALSE(m_state->getMenuPlayer());
	EXPECT_NEAR(10.0f * 8.0f / 60.0f, m_state->getSceneTime(), 1e-4f);
}

// Options applied in the menu rebuild the state: the intro, skipped or over, does not start again,
// so the first key pressed after "Apply" reaches the menu; an intro still running goes on from where it was.
TEST_F(FrontEndStateTest, AReconfigurationKeepsTheIntroWhereItWas)
{
	Ref<palisar::ReconfiguredAction> reconfigured = new palisar::ReconfiguredAction();
	start({}, true);
	frames(2);
	m_keyboard->set(Key::KeyRETURN, 1.0f);
	frame();
	m_keyboard->set(Key::KeyRETURN, 0.0f);
	frame();
	EXPECT_TRUE(m_state->take(reconfigured));
	EXPECT_EQ(8.0f, m_state->getSceneSpeed());
	// The rebuilt menu's first frame makes its key listener; the key comes after it.
	m_keyboard->set(Key::KeyDOWN, 1.0f);
	frame();
	EXPECT_FALSE(menuKeyDown(FrontEndState::MkDown));
	frame();
	EXPECT_TRUE(menuKeyDown(FrontEndState::MkDown));
	m_keyboard->set(Key::KeyDOWN, 0.0f);
	frame();

	start({}, true);
	frames(60);
	EXPECT_TRUE(m_state->take(reconfigured));
	EXPECT_EQ(1.0f, m_state->getSceneSpeed());
	EXPECT_NEAR(1.0f, m_state->getSceneTime(), 1e-4f);
}

// Options applied in the menu rebuild it at the start of the next frame: keys pressed meanwhile
// are not read, so they reach the rebuilt menu instead of the one that goes.
TEST_F(FrontEndStateTest, KeysWaitForTheMenuThatAppliedOptionsToBeRebuilt)
{
	start({});
	frames(2);
	m_environment->reconfigure();
	m_keyboard->set(Key::KeyDOWN, 1.0f);
	const int32_t reads = m_keyboard->reads;
	frames(3);
	EXPECT_FALSE(menuKeyDown(FrontEndState::MkDown));
	EXPECT_EQ(reads, m_keyboard->reads);

	ASSERT_TRUE(m_environment->reconfigureServers());
	Ref<palisar::ReconfiguredAction> reconfigured = new palisar::ReconfiguredAction();
	EXPECT_TRUE(m_state->take(reconfigured));
	frames(2);
	EXPECT_TRUE(menuKeyDown(FrontEndState::MkDown));
}

// A key given to the menu waits for the menu's next frame, and the keys after it wait unread until
// the menu has taken it, so the menu takes them one by one in their order, whatever the rate of
// the updates against the movie's.
TEST_F(FrontEndStateTest, TheNextKeyWaitsUntilTheMenuHasTakenTheOneBefore)
{
	m_scenes->menuMovie = movieOf({ commandFrame("Menu", {}) });
	m_state = new FrontEndState(m_environment, m_gameEnvironment, false);
	// Four updates to a frame of the 60 a second menu, once the scene runs at its own speed and the
	// movie has caught up with the frames it fell behind while the scene ran faster.
	m_machine = std::make_unique<StateMachine>(1.0f / 240.0f);
	m_machine->start(m_state);
	while (m_state->getSceneSpeed() > 1.0f)
		frame();
	frames(600);
	// A movie frame takes no time on this clock, so the frames keep their period on a loaded machine.
	m_state->getMenuPlayer()->setClock([] { return 0.0; });
	int32_t waited = 0;
	for (int32_t tap = 0; tap < 4; ++tap)
	{
		SCOPED_TRACE(tap);
		m_keyboard->set(Key::KeyDOWN, 1.0f);
		int32_t reads = m_keyboard->reads;
		frame();
		ASSERT_GT(m_keyboard->reads, reads);
		reads = m_keyboard->reads;
		for (int32_t count = 0; !menuKeyDown(FrontEndState::MkDown) && count < 8; ++count)
		{
			frame();
			++waited;
			EXPECT_EQ(reads, m_keyboard->reads);
		}
		ASSERT_TRUE(menuKeyDown(FrontEndState::MkDown));
		m_keyboard->set(Key::KeyDOWN, 0.0f);
		frames(8);
		ASSERT_FALSE(menuKeyDown(FrontEndState::MkDown));
	}
	EXPECT_GT(waited, 0);
}

TEST_F(FrontEndStateTest, TheDefaultViewAtTimeZero)
{
	// Without a "Camera", the view at time 0 is the turn by pi, the step to (3, 0, 4.25) and the turn by -0.5.
	const Matrix44 view = FrontEndState::defaultView(0.0f);
	const float c = std::cos(-0.5f);
	const float s = std::sin(-0.5f);
	const float pc = std::cos(3.1415927f);
	const float ps = std::sin(3.1415927f);
	const Matrix44 turnPi(pc, 0.0f, -ps, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, ps, 0.0f, pc, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
	const Matrix44 step(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 3.0f, 0.0f, 4.25f, 1.0f);
	const Matrix44 turn(c, 0.0f, -s, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, s, 0.0f, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
	const Matrix44 expected = turnPi * step * turn;
	for (int row = 0; row < 4; ++row)
	{
		for (int column = 0; column < 4; ++column)
			EXPECT_NEAR(expected(row, column), view(row, column), 1e-5f) << row << ", " << column;
	}
	// The translation row: (3, 0, 4.25) after the turn by pi, then turned by -0.5 about y.
	EXPECT_NEAR(3.0f * c + 4.25f * s, view(3, 0), 1e-4f);
	EXPECT_NEAR(0.0f, view(3, 1), 1e-6f);
	// The sway moves it later.
	EXPECT_GT(std::abs(FrontEndState::defaultView(30.0f)(0, 1)), 0.01f);
}

TEST_F(FrontEndDeviceTest, TheOverlayIsDrawnOverTheViewAndFadesOnLoadLevel)
{
	scenes->menuMovie = movieOf({ commandFrame("Menu", { { "SetGroup", "1" }, { "LoadLevel", "" } }) });
	state = new FrontEndState(environment, gameEnvironment, false);
	machine = std::make_unique<StateMachine>();
	machine->start(state);
	ASSERT_TRUE(state->getOverlayPlayer());

	// The overlay's first frame over the view, which it does not clear.
	std::vector<uint8_t> pixels = drawFrame();
	EXPECT_TRUE(near(pixels, 8, 32, { 255, 0, 0 }, 2));
	EXPECT_TRUE(near(pixels, 56, 32, { 0, 0, 255 }, 2));

	// "LoadLevel" plays "FadeOut": the overlay, at 30 frames a second, shows it within two more updates.
	machine->frames(4);
	ASSERT_TRUE(state->getNextState());
	pixels = drawFrame();
	EXPECT_TRUE(near(pixels, 8, 32, { 0, 255, 0 }, 2));
	EXPECT_TRUE(near(pixels, 56, 32, { 0, 255, 0 }, 2));
}

}
