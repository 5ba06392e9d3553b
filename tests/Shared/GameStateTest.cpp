#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Common/TestDatabase.h"
#include "Core/Settings/Settings.h"
#include "Flash/FlashMovieResource.h"
#include "Flash/FlashMovieResourceFactory.h"
#include "Flash/FlashMoviePlayer.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionAssembler.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/Classes/AsKey.h"
#include "Flash/FlashSpriteInstance.h"
#include "Framework/Environment.h"
#include "Framework/State/ActivationAction.h"
#include "Scene/Scene.h"
#include "Script/ScriptStopScope.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Entity/GameEntity.h"
#include "Shared/Entity/LayerEntity.h"
#include "Shared/Entity/PickupEntity.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/GameContext.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Level/LevelEntity.h"
#include "Shared/Movie/As_qel_quibra_Game.h"
#include "Shared/Music/MusicPlayer.h"
#include "Shared/Parameters.h"
#include "Shared/Camera/PlayerCamera.h"
#include "Shared/Player/PlayerEntity.h"
#include "Shared/State/FrontEndState.h"
#include "Shared/State/GameState.h"
#include "Shared/State/LoadState.h"
#include "Shared/State/TheEndState.h"
#include "Shared/State/UnloadState.h"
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

using Key = input::DefaultControlType;

//! A game entity that counts its init and tick events.
class CountingEntity : public GameEntity
{
	KORVANE_RTTI_CLASS;

public:
	CountingEntity() : GameEntity(resource::ResourceRef<script::IScriptContext>(), nullptr) {}

	void render(world::WorldContext*, world::WorldRenderView*) override {}

	void update(const world::EntityUpdate*) override {}

	Aabb getBoundingBox() const override { return Aabb(); }

	void eventInit(GameContext* context) override
	{
		++inits;
		// As a level's flowers do: each counts itself in.
		context->setParameter(L"STARS", context->getParameter(L"STARS") + flowers);
	}

	void eventTick(GameContext*, float) override { ++ticks; }

	void eventDestroy(GameContext*) override { ++destroys; }

	int32_t flowers = 0;
	int32_t inits = 0;
	int32_t ticks = 0;
	int32_t destroys = 0;
};

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"test.shared.CountingEntity", CountingEntity, GameEntity)

namespace
{

// A movie of version 8 written tag by tag: each frame a label, a DoAction and a ShowFrame.
struct SwfFrame
{
	std::string label;
	std::vector<std::string> commands;	// FSCommands asked for in the frame
	bool stop = true;
	std::vector<uint8_t> code;	// actions run before the commands
};

void put16(std::vector<uint8_t>& out, uint32_t value)
{
	out.push_back(uint8_t(value));
	out.push_back(uint8_t(value >> 8));
}

void putTag(std::vector<uint8_t>& out, uint32_t code, const std::vector<uint8_t>& body)
{
	put16(out, (code << 6) | 0x3F);
	const uint32_t size = uint32_t(body.size());
	put16(out, size & 0xFFFF);
	put16(out, size >> 16);
	out.insert(out.end(), body.begin(), body.end());
}

std::vector<uint8_t> swf(const std::vector<SwfFrame>& frames)
{
	std::vector<uint8_t> tags;
	for (const SwfFrame& frame : frames)
	{
		std::vector<uint8_t> label(frame.label.begin(), frame.label.end());
		label.push_back(0);
		putTag(tags, 43, label);
		std::vector<uint8_t> actions = frame.code;
		for (const std::string& command : frame.commands)
		{
			const std::string url = "FSCommand:" + command;
			actions.push_back(0x83);
			put16(actions, uint32_t(url.size() + 2));
			actions.insert(actions.end(), url.begin(), url.end());
			actions.push_back(0);
			actions.push_back(0);
		}
		if (frame.stop)
			actions.push_back(0x07);
		actions.push_back(0x00);
		putTag(tags, 12, actions);
		putTag(tags, 1, {});
	}
	putTag(tags, 0, {});

	std::vector<uint8_t> file = { 'F', 'W', 'S', 8, 0, 0, 0, 0 };
	file.push_back(0x00);	// an empty frame rectangle
	put16(file, 60 << 8);	// frames per second, 8.8
	put16(file, uint32_t(frames.size()));
	file.insert(file.end(), tags.begin(), tags.end());
	const uint32_t length = uint32_t(file.size());
	std::memcpy(&file[4], &length, 4);
	return file;
}

using Asm = korvane::test::ActionAssembler;

//! Pushes qel.quibra.Game.getParameter(name) as text.
void pushParameter(Asm& program, const std::string& name)
{
	program.push({ Asm::str(name), Asm::num(1), Asm::str("qel") }).op(korvane::test::op::GetVariable);
	program.push({ Asm::str("quibra") }).op(korvane::test::op::GetMember).push({ Asm::str("Game") }).op(korvane::test::op::GetMember);
	program.push({ Asm::str("getParameter") }).op(korvane::test::op::CallMethod).op(korvane::test::op::ToString);
}

//! A listener of the game's score display, as the head-up movie has: it traces "STARS/MAXSTARS".
std::vector<uint8_t> scoreListener()
{
	Asm program;
	program.push({ Asm::num(0) }).op(korvane::test::op::InitObject).storeRegister(1).op(korvane::test::op::Pop);
	program.defineFunction("", {});
	pushParameter(program, "STARS");
	program.push({ Asm::str("/") }).op(korvane::test::op::StringAdd);
	pushParameter(program, "MAXSTARS");
	program.op(korvane::test::op::StringAdd).op(korvane::test::op::Trace).endFunction();
	program.storeRegister(2).op(korvane::test::op::Pop);
	program.push({ Asm::reg(1), Asm::str("onScoreUpdate"), Asm::reg(2) }).op(korvane::test::op::SetMember);
	program.push({ Asm::reg(1), Asm::num(1), Asm::str("qel") }).op(korvane::test::op::GetVariable);
	program.push({ Asm::str("quibra") }).op(korvane::test::op::GetMember).push({ Asm::str("Game") }).op(korvane::test::op::GetMember);
	program.push({ Asm::str("addListener") }).op(korvane::test::op::CallMethod).op(korvane::test::op::Pop);
	return program.code();
}

//! Keeps the frame's name in "Key.screen", so that the key listener can tell which screen a key reached.
std::vector<uint8_t> screen(const std::string& name)
{
	Asm program;
	program.push({ Asm::str("Key") }).op(korvane::test::op::GetVariable);
	program.push({ Asm::str("screen"), Asm::str(name) }).op(korvane::test::op::SetMember);
	return program.code();
}

/*! A key listener that traces "KEY <code> <screen>" for each key pressed. Installed once: "EmptyFrame",
 * which holds it, runs again whenever a command stops the movie there.
 */
std::vector<uint8_t> keyListener()
{
	Asm program;
	program.push({ Asm::str("Key") }).op(korvane::test::op::GetVariable).push({ Asm::str("keyListener") }).op(korvane::test::op::GetMember);
	program.op(korvane::test::op::TypeOf).push({ Asm::str("undefined") }).op(korvane::test::op::StrictEquals).op(korvane::test::op::Not).ifTrue("installed");
	program.push({ Asm::num(0) }).op(korvane::test::op::InitObject).storeRegister(1).op(korvane::test::op::Pop);
	program.defineFunction("", {});
	program.push({ Asm::str("KEY ") });
	program.push({ Asm::num(0), Asm::str("Key") }).op(korvane::test::op::GetVariable).push({ Asm::str("getCode") }).op(korvane::test::op::CallMethod);
	program.op(korvane::test::op::ToString).op(korvane::test::op::StringAdd).push({ Asm::str(" ") }).op(korvane::test::op::StringAdd);
	program.push({ Asm::str("Key") }).op(korvane::test::op::GetVariable).push({ Asm::str("screen") }).op(korvane::test::op::GetMember);
	program.op(korvane::test::op::ToString).op(korvane::test::op::StringAdd).op(korvane::test::op::Trace).endFunction();
	program.storeRegister(2).op(korvane::test::op::Pop);
	program.push({ Asm::reg(1), Asm::str("onKeyDown"), Asm::reg(2) }).op(korvane::test::op::SetMember);
	program.push({ Asm::str("Key") }).op(korvane::test::op::GetVariable).push({ Asm::str("keyListener"), Asm::reg(1) }).op(korvane::test::op::SetMember);
	program.push({ Asm::reg(1), Asm::num(1), Asm::str("Key") }).op(korvane::test::op::GetVariable);
	program.push({ Asm::str("addListener") }).op(korvane::test::op::CallMethod).op(korvane::test::op::Pop);
	program.label("installed");
	return program.code();
}

std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts)
{
	std::vector<uint8_t> out;
	for (const std::vector<uint8_t>& part : parts)
		out.insert(out.end(), part.begin(), part.end());
	return out;
}

//! Plays on from the frame "Flood".
std::vector<uint8_t> backToFlood()
{
	Asm program;
	program.goToLabel("Flood").op(korvane::test::op::Play);
	return program.code();
}

std::vector<std::wstring> linesStartingWith(const korvane::test::LogCapture& capture, const std::wstring& prefix)
{
	std::vector<std::wstring> lines;
	for (const std::wstring& line : capture.lines())
	{
		if (line.rfind(prefix, 0) == 0)
			lines.push_back(line);
	}
	return lines;
}

const std::vector<SwfFrame> HudFrames = {
	{ "EmptyFrame", {}, true, joined({ scoreListener(), keyListener(), screen("EmptyFrame") }) },
	{ "PauseMenu", {}, true, screen("PauseMenu") },
	{ "WinMenu", {}, true, screen("WinMenu") },
	{ "FailureMenu", {}, true, screen("FailureMenu") },
	{ "TwoCommands", { "UnmuffleSound", "PauseActionContinue" }, true, {} },
	{ "Quit", { "PauseActionQuitGame" }, true, {} },
	{ "NextLevel", { "SetGroup", "SetLevel", "LoadLevel" }, true, {} },
	{ "Select", { "PlayMenuSoundSelect" }, true, {} },
	// A menu that closes itself before its last command.
	{ "ContinueFirst", { "PauseActionContinue", "MuffleSound" }, true, {} },
	{ "MuteFirst", { "ToggleMuteMusic", "MuffleSound" }, true, {} },
	// Fifty commands every other frame, for as long as the movie plays.
	{ "Flood", std::vector<std::string>(50, "MuffleSound"), false, {} },
	{ "FloodAgain", {}, false, backToFlood() },
};

class GameStateTest : public ::testing::Test
{
public:
	void SetUp() override
	{
		ASSERT_TRUE(m_database.valid());
		const std::vector<uint8_t> movie = swf(HudFrames);
		m_database.store(L"Movies/Hud", new flash::FlashMovieResource(), &movie, &GameState::HudMovieGuid);
		m_database.resourceManager->addFactory(new flash::FlashMovieResourceFactory(m_database.database));

		m_inputSystem = new input::InputSystem();
		Ref<ScriptedDriver> driver = new ScriptedDriver();
		m_keyboard = new ScriptedDevice(input::CategoryKeyboard);
		driver->devices.push_back(m_keyboard);
		m_inputSystem->addDriver(driver);

		m_description = makeDescription({ 10, 10 });
		m_description->getGameInfo()->m_gameStartDelay = 0.5f;
		m_environment = new palisar::Environment(new Settings(), m_database.database, nullptr, new TestInputServer(m_inputSystem, nullptr),
			nullptr, nullptr, nullptr, new TestResourceServer(m_database.resourceManager), nullptr, nullptr);
	}

	void TearDown() override
	{
		m_machine.reset();
		m_state = nullptr;
		if (m_soundSystem)
			m_soundSystem->destroy();
		m_database.close();
	}

	/*! A game state for level l of group g entered on a fresh state machine. With a music player,
	 * or when asked for a ball, the level also gets a level entity (whose pixelation the music
	 * follows) holding a ball without a body, and so a player camera.
	 */
	void enterLevel(int32_t group, int32_t level, MusicPlayer* musicPlayer = nullptr, bool withBall = false, script::ScriptStopScope* scriptStops = nullptr)
	{
		m_gameEnvironment = new GameEnvironment(m_description, new DynamicGameData(m_description->createSaveGame(), m_description), nullptr);
		m_counting = new CountingEntity();
		m_counting->flowers = m_flowers;
		Ref<world::LayerEntity> layer = new world::LayerEntity(L"Layer");
		layer->setEnabled(true);
		layer->addEntity(m_counting);
		Ref<world::EntityManager> entityManager = new world::EntityManager();
		entityManager->addEntity(L"Layer", layer);
		Ref<world::GroupEntity> root = new world::GroupEntity();
		root->addEntity(layer);
		if (musicPlayer || withBall)
		{
			Ref<PlayerEntity> ball = withBall ? new PlayerEntity(resource::ResourceRef<script::IScriptContext>(), nullptr, nullptr, nullptr, nullptr, nullptr,
				nullptr, nullptr, Transform(Vector4(0.0f, 1.0f, 0.0f, 0.0f), Quaternion::identity()), 0.25f) : nullptr;
			m_levelEntity = new LevelEntity(resource::ResourceRef<script::IScriptContext>(), Aabb(Vector4(-1.0f, -1.0f, -1.0f, 1.0f), Vector4(1.0f, 1.0f, 1.0f, 1.0f)),
				{}, false, ball);
			root->addEntity(m_levelEntity);
		}
		Ref<scene::Scene> scene = new scene::Scene(entityManager, nullptr, root, nullptr, nullptr);
		m_parameters = new Parameters();
		m_state = new GameState(m_environment, m_gameEnvironment, m_parameters, scene, levelGuid(group, level), false, musicPlayer, scriptStops);
		m_machine = std::make_unique<StateMachine>();
		m_machine->start(m_state);
	}

	void frames(int32_t count) { m_machine->frames(count); }

	//! One frame with the key held, then one with it released.
	void press(Key key)
	{
		m_keyboard->set(key, 1.0f);
		m_machine->frame();
		m_keyboard->set(key, 0.0f);
		m_machine->frame();
	}

	//! Level 3 of group 1 played for a while, then Escape pressed and released: the pause menu.
	void enterPausedLevel()
	{
		enterLevel(1, 3);
		frames(40);
		m_keyboard->set(Key::KeyESCAPE, 1.0f);
		frames(3);
		m_keyboard->set(Key::KeyESCAPE, 0.0f);
		frames(5);
	}

	bool paused() const { return m_machine->control.getPause(); }

	int32_t parameter(const wchar_t* name) const { return m_parameters->get(name); }

	uint32_t movieFrame() const { return m_state->getMoviePlayer()->getMovieInstance()->getCurrentFrame(); }

	//! Whether the head-up movie holds the key down, as its key events told it.
	bool movieKeyDown(int32_t keyCode) const
	{
		const flash::ActionValue key = m_state->getMoviePlayer()->getGlobal(L"Key");
		const flash::AsKey* asKey = key.isObject() ? checkedCast<const flash::AsKey>(key.getObject()) : nullptr;
		EXPECT_TRUE(asKey);
		return asKey && asKey->isDown(keyCode);
	}

	//! A music player over a sound system that plays into memory; the environment gets its audio server.
	Ref<MusicPlayer> musicPlayerWithSound()
	{
		m_soundSystem = new sound::SoundSystem(new sound::test::CaptureDriver());
		sound::SoundSystemCreateDesc desc;
		desc.channels = 8;
		desc.driverDesc.sampleRate = 44100;
		desc.driverDesc.bitsPerSample = 16;
		desc.driverDesc.hwChannels = 2;
		desc.driverDesc.blockSamples = 256;
		desc.driverDesc.queuedBlocks = 3;
		EXPECT_TRUE(m_soundSystem->create(desc));
		m_environment = new palisar::Environment(new Settings(), m_database.database, new TestAudioServer(m_soundSystem, nullptr),
			new TestInputServer(m_inputSystem, nullptr), nullptr, nullptr, nullptr, new TestResourceServer(m_database.resourceManager), nullptr, nullptr);
		return new MusicPlayer(m_environment);
	}

	korvane::test::TestDatabase m_database;
	Ref<input::InputSystem> m_inputSystem;
	Ref<ScriptedDevice> m_keyboard;
	Ref<StaticGameInfo> m_description;
	Ref<palisar::Environment> m_environment;
	Ref<sound::SoundSystem> m_soundSystem;
	Ref<GameEnvironment> m_gameEnvironment;
	Ref<CountingEntity> m_counting;
	int32_t m_flowers = 0;
	Ref<LevelEntity> m_levelEntity;
	Ref<Parameters> m_parameters;
	Ref<GameState> m_state;
	std::unique_ptr<StateMachine> m_machine;
};

}

TEST_F(GameStateTest, EnteringSetsUpTheLevel)
{
	enterLevel(1, 4);
	ASSERT_TRUE(m_state->getMoviePlayer());
	EXPECT_EQ(1, m_counting->inits);
	EXPECT_EQ(L"StartGame", m_state->getPendingEvent());
	EXPECT_EQ(0.5f, m_state->getPendingDelay());
	const struct
	{
		const wchar_t* name;
		int32_t value;
	}
	expected[] = {
		{ L"FINISHED", 0 }, { L"SCORE_SHOW", 0 }, { L"REMOVE_GUI", 0 }, { L"SCORE_DIRTY", 1 }, { L"CURRENT_GROUP", 1 }, { L"CURRENT_LEVEL", 4 }, { L"MAXSTARS", 0 }
	};
	for (const auto& e : expected)
		EXPECT_EQ(e.value, parameter(e.name)) << std::string(e.name, e.name + std::wcslen(e.name));
}

TEST_F(GameStateTest, EdgeCases)
{
	struct Case
	{
		const char* name;
		int32_t group;
		std::function<void(GameStateTest&)> run;
	};
	const Case cases[] = {
		{ "StartGame freezes ticks", 1, [](GameStateTest& t) {
			t.frames(29);
			EXPECT_EQ(0, t.m_counting->ticks);
			EXPECT_EQ(L"StartGame", t.m_state->getPendingEvent());
			t.frames(2);
			EXPECT_EQ(0.0f, t.m_state->getPendingDelay());
			const int32_t ticks = t.m_counting->ticks;
			t.frames(10);
			EXPECT_EQ(ticks + 10, t.m_counting->ticks);
		} },
		{ "TIME in milliseconds of state time", 1, [](GameStateTest& t) {
			t.frames(90);
			// The last update saw a state time of 89 steps.
			EXPECT_EQ(int32_t(89.0f / 60.0f * 1000.0f), t.parameter(L"TIME"));
		} },
		{ "a pause during a pending event stops its countdown", 1, [](GameStateTest& t) {
			t.frames(5);
			t.press(Key::KeyESCAPE);
			EXPECT_TRUE(t.paused());
			EXPECT_TRUE(t.m_state->isMenuShown());
			const float delay = t.m_state->getPendingDelay();
			t.frames(60);
			EXPECT_EQ(delay, t.m_state->getPendingDelay());
			EXPECT_EQ(0, t.m_counting->ticks);
			t.m_state->command(t.m_machine->manager, t.m_machine->control, L"PauseActionContinue", L"");
			t.frames(60);
			EXPECT_EQ(0.0f, t.m_state->getPendingDelay());
			EXPECT_GT(t.m_counting->ticks, 0);
		} },
		{ "FINISHED during the pause starts nothing until the pause ends", 0, [](GameStateTest& t) {
			t.frames(40);
			t.press(Key::KeyESCAPE);
			t.m_parameters->set(L"FINISHED", 1);
			t.frames(200);
			EXPECT_TRUE(t.m_state->getPendingEvent() != L"LevelComplete");
			t.m_state->command(t.m_machine->manager, t.m_machine->control, L"PauseActionContinue", L"");
			t.frames(1);
			EXPECT_EQ(L"LevelComplete", t.m_state->getPendingEvent());
			t.frames(118);
			EXPECT_FALSE(t.paused());
			// 2.0 s of 1/60 s steps, give or take the rounding of the sum.
			t.frames(3);
			// The completion ran: paused on the win menu.
			EXPECT_TRUE(t.paused());
			EXPECT_EQ(0, t.parameter(L"SCORE_SHOW"));
			EXPECT_EQ(-1, t.parameter(L"UNLOCKED_WORLD"));
			EXPECT_EQ(2u, t.movieFrame());
			// The first group records nothing and shows no group state.
			EXPECT_EQ(0u, t.m_parameters->getValues().count(L"WIN_MENU_STATE"));
		} },
		{ "a completion in a later group records the run", 1, [](GameStateTest& t) {
			t.m_parameters->set(L"SCORE", 120);
			t.m_parameters->set(L"FINISHED", 1);
			korvane::test::LogCapture errors;
			t.frames(31 + 121 + 2);
			EXPECT_TRUE(t.paused());
			EXPECT_EQ(2u, t.movieFrame());
			EXPECT_EQ(0, t.parameter(L"WIN_MENU_STATE"));
			EXPECT_EQ(120, t.m_gameEnvironment->getGameData()->getScore(13));
			// No session here: the save game cannot be written, and the achievement the score earns,
			// rewarded through the game context, cannot be given; both say so.
			const std::vector<std::wstring> expected = {
				L"Unable to create save game",
				L"Unable to reward achievement \"ACHIEVEMENT_SCORE_100\"; no achievement or session"
			};
			EXPECT_EQ(expected, errors.lines());
		} },
		{ "deactivation opens the pause menu, reactivation leaves it", 1, [](GameStateTest& t) {
			t.frames(40);
			palisar::ActivationAction deactivated(false);
			t.m_state->take(&deactivated);
			EXPECT_FALSE(t.paused());
			t.frames(1);
			EXPECT_TRUE(t.paused());
			EXPECT_TRUE(t.m_state->isMenuShown());
			palisar::ActivationAction activated(true);
			t.m_state->take(&activated);
			t.frames(10);
			EXPECT_TRUE(t.paused());
			EXPECT_TRUE(t.m_state->isMenuShown());
		} },
		{ "one movie command per update", 1, [](GameStateTest& t) {
			t.frames(40);
			t.press(Key::KeyESCAPE);
			t.m_state->getMoviePlayer()->gotoAndPlay(L"TwoCommands");
			t.frames(1);
			// The frame asked for two commands; only the first ran.
			EXPECT_TRUE(t.paused());
			t.frames(1);
			EXPECT_FALSE(t.paused());
			EXPECT_FALSE(t.m_state->isMenuShown());
		} },
		{ "SCORE_SHOW in the first group", 0, [](GameStateTest& t) {
			t.frames(40);
			t.press(Key::KeyESCAPE);
			EXPECT_EQ(0, t.parameter(L"SCORE_SHOW"));
			t.m_state->command(t.m_machine->manager, t.m_machine->control, L"PauseActionContinue", L"");
			EXPECT_EQ(3, t.parameter(L"SCORE_SHOW"));
		} },
		{ "SCORE_SHOW in a later group", 1, [](GameStateTest& t) {
			t.frames(40);
			t.press(Key::KeyESCAPE);
			EXPECT_EQ(2, t.parameter(L"SCORE_SHOW"));
			t.m_state->command(t.m_machine->manager, t.m_machine->control, L"PauseActionContinue", L"");
			EXPECT_EQ(1, t.parameter(L"SCORE_SHOW"));
		} },
		{ "FINISHED 2 leads to the unload state", 1, [](GameStateTest& t) {
			t.frames(40);
			t.m_parameters->set(L"FINISHED", 2);
			t.frames(1);
			EXPECT_TRUE(checkedCast<UnloadState>(t.m_machine->manager->getPending()));
		} },
		{ "a first completion of the game plays the end sequence", 1, [](GameStateTest& t) {
			t.frames(40);
			// Every level after the first group done but this one.
			std::vector<int32_t>& scores = t.m_gameEnvironment->getGameData()->getSaveGameData()->m_score;
			std::fill(scores.begin() + 10, scores.end(), 100);
			scores[13] = 0;
			t.m_parameters->set(L"SCORE", 50);
			t.m_state->completeLevel();
			EXPECT_TRUE(t.m_state->isTheEndPending());
			t.frames(1);
			EXPECT_TRUE(checkedCast<TheEndState>(t.m_machine->manager->getPending()));
		} },
		{ "quitting ends the program", 1, [](GameStateTest& t) {
			t.frames(40);
			t.press(Key::KeyESCAPE);
			t.m_state->getMoviePlayer()->gotoAndPlay(L"Quit");
			EXPECT_EQ(2, t.m_machine->frame());
		} },
		{ "LoadLevel with a level out of range does nothing", 1, [](GameStateTest& t) {
			t.frames(40);
			t.press(Key::KeyESCAPE);
			palisar::UpdateControl& control = t.m_machine->control;
			t.m_state->command(t.m_machine->manager, control, L"SetGroup", L"x");
			t.m_state->command(t.m_machine->manager, control, L"SetLevel", L"12");
			t.m_state->command(t.m_machine->manager, control, L"LoadLevel", L"");
			EXPECT_FALSE(t.m_machine->manager->getPending());
			EXPECT_TRUE(control.getPause());
			t.m_state->command(t.m_machine->manager, control, L"SetLevel", L"7");
			t.m_state->command(t.m_machine->manager, control, L"LoadLevel", L"");
			EXPECT_TRUE(checkedCast<LoadState>(t.m_machine->manager->getPending()));
			EXPECT_FALSE(control.getPause());
		} },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		enterLevel(c.group, 3);
		c.run(*this);
		m_machine.reset();
		EXPECT_EQ(1, m_counting->destroys);
	}
}

}

namespace game::test
{

TEST_F(GameStateTest, TheMusicFollowsThePixelationTheMenusAndTheScriptsAndTheHudMovieSeesTheGame)
{
	Ref<MusicPlayer> player = musicPlayerWithSound();
	player->fadeMasterVolume(0.25f, 0.0f);
	enterLevel(1, 3, player);
	EXPECT_EQ(player, m_state->getMusicPlayer());
	SaveGameData* saveGame = m_gameEnvironment->getGameData()->getSaveGameData();
	saveGame->m_musicVolume = 0.5f;
	saveGame->m_ambientVolume = 0.8f;
	saveGame->m_soundFxVolume = 0.3f;

	// The head-up movie reaches the level's Game class through "qel.quibra.Game".
	ASSERT_TRUE(m_state->getMovieGame());
	EXPECT_EQ(m_state->getGameContext(), m_state->getMovieGame()->getGameContext());
	flash::ActionValue qel, quibra, game;
	ASSERT_TRUE(m_state->getMoviePlayer()->getContext()->getGlobal()->getMember(L"qel", qel) && qel.isObject());
	ASSERT_TRUE(qel.getObject()->getMember(L"quibra", quibra) && quibra.isObject());
	ASSERT_TRUE(quibra.getObject()->getMember(L"Game", game) && game.isObject());
	EXPECT_EQ(m_state->getMovieGame(), game.getObject());

	// Without a script's temporary volume the music is at full volume; the save game's volumes hold.
	frames(1);
	EXPECT_EQ(1.0f, player->getMasterVolume().value());
	EXPECT_EQ(0.5f, player->getMusicVolume());
	EXPECT_FLOAT_EQ(0.8f * m_gameEnvironment->getThemeAmbientVolume(levelGuid(1, 3)), player->getAmbientVolume());
	EXPECT_EQ(0.3f, player->getSoundFxVolume());

	// The crossfade is the level's pixelation, step by step.
	m_levelEntity->setPixelFx(1.0f, 1);
	float highest = 0.0f;
	for (int32_t i = 0; i < 40; ++i)
	{
		frames(1);
		EXPECT_EQ(m_levelEntity->getPixelFxValue(), player->getCrossfade().value());
		highest = std::max(highest, player->getCrossfade().value());
	}
	EXPECT_GT(highest, 0.1f);

	// A script's temporary volume holds for its time, then the music fades back to full.
	m_state->getGameContext()->setGlobalTempVolume(0.5f, 0.5f, 0.25f);
	frames(16);
	EXPECT_NEAR(0.5f, player->getMasterVolume().value(), 1e-4f);
	frames(30);
	EXPECT_EQ(1.0f, player->getMasterVolume().target);
	frames(16);
	EXPECT_NEAR(1.0f, player->getMasterVolume().value(), 1e-4f);

	// The pause menu muffles the music over one second, unless the movie asks for it clear.
	const Fade clear = player->getCutOff();
	EXPECT_EQ(MusicPlayer::ClearCutOff, clear.value());
	press(Key::KeyESCAPE);
	ASSERT_TRUE(m_state->isMenuShown());
	EXPECT_EQ(MusicPlayer::MuffledCutOff, player->getCutOff().target);
	frames(61);
	EXPECT_NEAR(MusicPlayer::MuffledCutOff, player->getCutOff().value(), 0.01f);
	m_state->command(m_machine->manager, m_machine->control, L"UnmuffleSound", L"");
	frames(1);
	EXPECT_EQ(MusicPlayer::ClearCutOff, player->getCutOff().target);
	m_state->command(m_machine->manager, m_machine->control, L"MuffleSound", L"");
	frames(1);
	EXPECT_EQ(MusicPlayer::MuffledCutOff, player->getCutOff().target);

	// Muting from the menu closes it, and the music clears.
	m_state->command(m_machine->manager, m_machine->control, L"ToggleMuteMusic", L"");
	EXPECT_TRUE(player->getMusicMuted());
	EXPECT_FALSE(m_state->isMenuShown());
	frames(1);
	EXPECT_EQ(MusicPlayer::ClearCutOff, player->getCutOff().target);

	// The next level's load state plays on with the same player.
	press(Key::KeyESCAPE);
	m_state->command(m_machine->manager, m_machine->control, L"SetGroup", L"1");
	m_state->command(m_machine->manager, m_machine->control, L"SetLevel", L"4");
	m_state->command(m_machine->manager, m_machine->control, L"LoadLevel", L"");
	Ref<LoadState> next = checkedCast<LoadState>(m_machine->manager->getPending());
	ASSERT_TRUE(next);
	EXPECT_EQ(player, next->getMusicPlayer());

	m_machine.reset();
	next = nullptr;
	player = nullptr;
}

}

namespace game::test
{

// Trying a level again goes on counting the stops of its scripts; another level counts its own.
TEST_F(GameStateTest, OnlyTheSameLevelLoadedAgainKeepsTheStopCountsOfItsScripts)
{
	const Ref<script::ScriptStopScope> stops = new script::ScriptStopScope();
	enterLevel(1, 3, nullptr, false, stops);
	frames(40);
	press(Key::KeyESCAPE);
	const auto load = [&](const wchar_t* group, const wchar_t* level) {
		m_state->command(m_machine->manager, m_machine->control, L"SetGroup", group);
		m_state->command(m_machine->manager, m_machine->control, L"SetLevel", level);
		m_state->command(m_machine->manager, m_machine->control, L"LoadLevel", L"");
		Ref<LoadState> next = checkedCast<LoadState>(m_machine->manager->getPending());
		EXPECT_TRUE(next);
		return next ? Ref<script::ScriptStopScope>(next->getScriptStops()) : nullptr;
	};
	EXPECT_EQ(stops, load(L"1", L"3"));
	const Ref<script::ScriptStopScope> other = load(L"1", L"4");
	EXPECT_TRUE(other);
	EXPECT_NE(stops, other);
	EXPECT_NE(stops, load(L"0", L"3"));
	m_machine.reset();
}

// The key that opens the pause menu is not a key of the menu as well: Escape would go back and
// Return resume at once. The menu stays; the next press of the key reaches it.
TEST_F(GameStateTest, TheKeyThatOpensThePauseMenuDoesNotActInIt)
{
	const struct
	{
		Key key;
		int32_t menuKey;
	}
	cases[] = { { Key::KeyESCAPE, FrontEndState::MkCancel }, { Key::KeyRETURN, FrontEndState::MkSelect } };
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.menuKey);
		enterLevel(1, 3);
		frames(40);
		m_keyboard->set(c.key, 1.0f);
		frames(3);
		EXPECT_TRUE(paused());
		EXPECT_TRUE(m_state->isMenuShown());
		EXPECT_EQ(1u, movieFrame());
		EXPECT_FALSE(movieKeyDown(c.menuKey));
		m_keyboard->set(c.key, 0.0f);
		frames(60);
		EXPECT_TRUE(paused());
		EXPECT_TRUE(m_state->isMenuShown());
		EXPECT_EQ(1u, movieFrame());

		// Pressed again, in the menu, the key is the menu's.
		m_keyboard->set(c.key, 1.0f);
		frames(2);
		EXPECT_TRUE(movieKeyDown(c.menuKey));
		m_keyboard->set(c.key, 0.0f);
		frames(2);
		EXPECT_FALSE(movieKeyDown(c.menuKey));
		EXPECT_TRUE(paused());
	}
}

// A menu answers a key with a command (a sound); the state's keys are reset when it runs it. A key
// pressed after that, before the next reading, is a new press and reaches the menu: only a key
// still held from before is held back until released.
TEST_F(GameStateTest, AKeyPressedRightAfterAMenuCommandReachesTheMenu)
{
	enterPausedLevel();
	ASSERT_TRUE(m_state->isMenuShown());

	// The menu's frame with the command runs, and the command with it, in the next update.
	m_state->getMoviePlayer()->gotoAndPlay(L"Select");
	frames(1);
	m_keyboard->set(Key::KeyDOWN, 1.0f);
	frames(2);
	EXPECT_TRUE(movieKeyDown(FrontEndState::MkDown));
	m_keyboard->set(Key::KeyDOWN, 0.0f);
	frames(2);
	EXPECT_FALSE(movieKeyDown(FrontEndState::MkDown));
	EXPECT_TRUE(paused());
}

// A menu answers Return with commands that leave the level, run one an update. Keys pressed
// meanwhile are not read, so they wait in the devices for the next screen instead of reaching the
// menu that is being left.
TEST_F(GameStateTest, KeysPressedWhileTheMenuAnswersWaitForTheNextScreen)
{
	enterPausedLevel();
	ASSERT_TRUE(m_state->isMenuShown());

	// Return reaches the menu with its next frame, which answers it with three commands.
	m_keyboard->set(Key::KeyRETURN, 1.0f);
	frames(1);
	m_state->getMoviePlayer()->gotoAndPlay(L"NextLevel");
	m_keyboard->set(Key::KeyRETURN, 0.0f);
	m_keyboard->set(Key::KeyDOWN, 1.0f);
	const int32_t reads = m_keyboard->reads;
	for (int32_t count = 0; count < 10 && !m_machine->manager->getPending(); ++count)
	{
		frames(1);
		EXPECT_FALSE(movieKeyDown(FrontEndState::MkDown)) << count;
	}
	EXPECT_TRUE(checkedCast<LoadState>(m_machine->manager->getPending()));
	EXPECT_EQ(reads, m_keyboard->reads);
}

// A menu that resumes the level with its first command and sends another in the same frame: the
// other waits until commands run again, and meanwhile the level reads its keys, so Escape and
// Return pause it again.
TEST_F(GameStateTest, ACommandLeftBehindByTheOneThatResumesKeepsNoKeysFromTheLevel)
{
	for (const wchar_t* label : { L"ContinueFirst", L"MuteFirst" })
	{
		SCOPED_TRACE(std::string(label, label + std::wcslen(label)));
		enterPausedLevel();
		m_state->getMoviePlayer()->gotoAndPlay(label);
		frames(2);
		ASSERT_FALSE(paused());
		for (Key key : { Key::KeyESCAPE, Key::KeyRETURN })
		{
			const int32_t reads = m_keyboard->reads;
			frames(30);
			EXPECT_GT(m_keyboard->reads, reads);
			press(key);
			EXPECT_TRUE(paused());
			EXPECT_TRUE(m_state->isMenuShown());
			EXPECT_EQ(1u, movieFrame());
			m_state->command(m_machine->manager, m_machine->control, L"PauseActionContinue", L"");
			EXPECT_FALSE(paused());
		}
	}
}

// A menu frame that floods the game with commands and loops while paused: they wait in the movie
// player's bounded queue and run one an update, so once the flood stops the last has run, and the
// keys are read again, within that bound, however long the flood went on.
TEST_F(GameStateTest, AMenuThatFloodsCommandsWhilePausedLeavesABoundedQueue)
{
	enterPausedLevel();
	ASSERT_TRUE(paused());
	m_state->getMoviePlayer()->gotoAndPlay(L"Flood");
	// Ten thousand commands, more than twice the bound.
	frames(400);
	EXPECT_TRUE(paused());
	m_state->getMoviePlayer()->gotoAndStop(L"PauseMenu");
	const int32_t reads = m_keyboard->reads;
	const int32_t ceiling = int32_t(flash::FlashMoviePlayer::MaxFsCommands) + 2;
	int32_t updates = 0;
	while (m_keyboard->reads == reads && updates < 10 * ceiling)
	{
		frames(1);
		++updates;
	}
	EXPECT_LE(updates, ceiling);
	EXPECT_TRUE(paused());
}

// A key pressed before the win or failure menu shows is not that menu's, as with the pause menu:
// neither a press during the countdown to it, nor one first read in the update that shows it, nor a
// key held from the level reaches the movie. A press after the menu shows does.
TEST_F(GameStateTest, AKeyPressedBeforeTheWinOrFailureMenuShowsDoesNotReachIt)
{
	const struct
	{
		const char* name;
		uint32_t frame;
		std::function<void(GameStateTest&)> start;
	}
	menus[] = {
		{ "WinMenu", 2, [](GameStateTest& t) { t.m_parameters->set(L"FINISHED", 1); } },
		{ "FailureMenu", 3, [](GameStateTest& t) { t.m_state->getGameContext()->freeze(0.5f, L"DeathRestart"); } },
	};
	enum Timing
	{
		DuringTheCountdown,
		AsTheMenuShows,
		HeldFromTheLevel
	};
	const char* const timingNames[] = { "pressed during the countdown", "pressed as the menu shows", "held from the level" };
	for (const auto& menu : menus)
	{
		for (Timing timing : { DuringTheCountdown, AsTheMenuShows, HeldFromTheLevel })
		{
			SCOPED_TRACE(std::string(menu.name) + ", " + timingNames[timing]);
			enterLevel(1, 3);
			frames(40);
			korvane::test::LogCapture debug(log::debug);
			const auto keys = [&debug] { return linesStartingWith(debug, L"TRACE \"KEY "); };
			if (timing == HeldFromTheLevel)
				m_keyboard->set(Key::KeyDOWN, 1.0f);
			frames(2);
			menu.start(*this);
			frames(2);
			if (timing == DuringTheCountdown)
				press(Key::KeyDOWN);
			for (int32_t i = 0; i < 600 && !paused(); ++i)
			{
				// The event fires in the next update, which shows the menu.
				const float delay = m_state->getPendingDelay();
				if (timing == AsTheMenuShows && delay >= 0.000001f && delay - 1.0f / 60.0f <= 0.000001f)
					m_keyboard->set(Key::KeyDOWN, 1.0f);
				frames(1);
			}
			ASSERT_TRUE(paused());
			EXPECT_EQ(menu.frame, movieFrame());
			frames(10);
			m_keyboard->set(Key::KeyDOWN, 0.0f);
			frames(10);
			EXPECT_EQ(std::vector<std::wstring>(), keys());

			press(Key::KeyDOWN);
			frames(2);
			const std::wstring reached = L"TRACE \"KEY 40 " + std::wstring(menu.name, menu.name + std::strlen(menu.name)) + L"\"";
			EXPECT_EQ(std::vector<std::wstring>{ reached }, keys());
		}
	}
}

// While the free camera view is on, the menu keys are the camera's and the movie's commands wait.
TEST_F(GameStateTest, TheFreeCameraKeepsMenuKeysAndCommandsFromTheMovie)
{
	enterLevel(1, 3, nullptr, true);
	PlayerCamera* camera = m_state->getGameContext()->getPlayerCamera();
	ASSERT_TRUE(camera);
	frames(40);
	m_keyboard->set(Key::KeyC, 1.0f);
	frames(1);
	m_keyboard->set(Key::KeyC, 0.0f);
	EXPECT_TRUE(paused());
	for (int32_t i = 0; i < 600 && camera->getState() != PlayerCamera::Orbit; ++i)
		frames(1);
	ASSERT_EQ(PlayerCamera::Orbit, camera->getState());

	m_keyboard->set(Key::KeyLEFT, 1.0f);
	frames(2);
	EXPECT_FALSE(movieKeyDown(FrontEndState::MkLeft));
	m_keyboard->set(Key::KeyLEFT, 0.0f);
	m_state->getMoviePlayer()->gotoAndPlay(L"TwoCommands");
	frames(5);
	EXPECT_TRUE(paused());
	EXPECT_EQ(PlayerCamera::Orbit, camera->getState());

	// Back at the ball, the waiting commands run: "PauseActionContinue" ends the pause.
	m_keyboard->set(Key::KeyC, 1.0f);
	frames(1);
	m_keyboard->set(Key::KeyC, 0.0f);
	for (int32_t i = 0; i < 600 && paused(); ++i)
		frames(1);
	EXPECT_FALSE(paused());
}

// A level completed under a script's temporary volume shows the win menu at full volume at once.
TEST_F(GameStateTest, CompletionSetsTheMusicToFullVolumeAtOnce)
{
	Ref<MusicPlayer> player = musicPlayerWithSound();
	enterLevel(1, 3, player);
	frames(40);
	m_state->getGameContext()->setGlobalTempVolume(0.5f, 100.0f, 0.0f);
	m_parameters->set(L"FINISHED", 1);
	frames(60);
	EXPECT_EQ(0.5f, player->getMasterVolume().value());
	for (int32_t i = 0; i < 600 && !paused(); ++i)
		frames(1);
	ASSERT_TRUE(paused());
	EXPECT_EQ(2u, movieFrame());
	EXPECT_EQ(1.0f, player->getMasterVolume().value());
	EXPECT_EQ(1.0f, player->getMasterVolume().target);
	m_machine.reset();
}

// The flowers count themselves in when the level starts; the run starts with none taken, and the
// head-up movie shows that before its first update.
TEST_F(GameStateTest, ALevelStartsWithItsOwnFlowerCountOnTheHeadUpDisplay)
{
	m_flowers = 3;
	korvane::test::LogCapture debug(log::debug);
	const auto traces = [&debug] { return linesStartingWith(debug, L"TRACE "); };
	enterLevel(1, 3);
	EXPECT_EQ(3, parameter(L"MAXSTARS"));
	EXPECT_EQ(0, parameter(L"STARS"));
	EXPECT_EQ(std::vector<std::wstring>{ L"TRACE \"0/3\"" }, traces());
	frames(1);
	ASSERT_FALSE(traces().empty());
	EXPECT_EQ(L"TRACE \"0/3\"", traces().back());
}

}
