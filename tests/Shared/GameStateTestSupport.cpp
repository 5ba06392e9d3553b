/*
 * Builds what a game state needs to run without a real game: a small Flash movie assembled in
 * memory, a scripted keyboard, a test database and a scene with a counting entity. SetUp stores
 * the movie under the id of the head-up movie and makes the environment; enterLevel then builds a
 * new scene, save game and state and starts them on a new machine. A test that wants sound calls
 * musicPlayerWithSound in between, since that swaps the environment. The movie talks back through
 * FSCommands and through traces, which the tests read from the log.
 */
#include <cstring>
#include "Core/Settings/Settings.h"
#include "Flash/FlashMovieResource.h"
#include "Flash/FlashMovieResourceFactory.h"
#include "Flash/Action/ActionAssembler.h"
#include "Flash/Action/ActionValue.h"
#include "Flash/Action/Classes/AsKey.h"
#include "Scene/Scene.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Entity/LayerEntity.h"
#include "Shared/Player/PlayerEntity.h"
#include "Sound/SoundTestObjects.h"
#include "World/Entity/EntityManager.h"
#include "World/Entity/GroupEntity.h"
#include "GameStateTestSupport.h"

namespace game::test
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"test.shared.CountingEntity", CountingEntity, GameEntity)

namespace
{

// A movie of version 8 written tag by tag: each frame a label, a DoAction and a ShowFrame.
struct SwfFrame
{
	std::string label;
	std::vector<std::string> commands;	// FSCommands asked for in the frame
	// Ends the frame's actions with a stop, so the movie stays there until it is sent elsewhere;
	// without it the movie runs on.
	bool stop = true;
	std::vector<uint8_t> code;	// actions run before the commands
};

void put16(std::vector<uint8_t>& out, uint32_t value)
{
	// Low byte first, as the SWF format wants it; bits above the sixteenth are dropped.
	out.push_back(uint8_t(value));
	out.push_back(uint8_t(value >> 8));
}

void putTag(std::vector<uint8_t>& out, uint32_t code, const std::vector<uint8_t>& body)
{
	// A tag header holds the code above six bits of length, and 0x3F there says that a 32-bit
	// length follows. That long form is used even for an empty body, which spares a case. Code 43
	// gives 43 * 64 + 63 = 0x0AFF, written as FF 0A.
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
		// The order is the frame's own code, its commands, the stop and the end mark. The code
		// must not bring an end mark of its own, or the commands after it would not run.
		std::vector<uint8_t> actions = frame.code;
		for (const std::string& command : frame.commands)
		{
			const std::string url = "FSCommand:" + command;
			actions.push_back(0x83);
			// The length counts the URL and two closing zeros, one for the URL and one for the
			// target. "FSCommand:SetGroup" has 18 characters, so 20 is written.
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

	// Signature, version and four bytes kept free for the file length, which is known only at the
	// end.
	std::vector<uint8_t> file = { 'F', 'W', 'S', 8, 0, 0, 0, 0 };
	file.push_back(0x00);	// an empty frame rectangle
	put16(file, 60 << 8);	// frames per second, 8.8
	put16(file, uint32_t(frames.size()));
	file.insert(file.end(), tags.begin(), tags.end());
	// The length includes the header, so it is taken after the tags are in and copied over the
	// four free bytes.
	const uint32_t length = uint32_t(file.size());
	std::memcpy(&file[4], &length, 4);
	return file;
}

using Asm = korvane::test::ActionAssembler;

//! Pushes qel.quibra.Game.getParameter(name) as text.
void pushParameter(Asm& program, const std::string& name)
{
	// CallMethod takes the method name, the object, the argument count and then the arguments from
	// the top of the stack, so they are pushed the other way round. One string is left on the
	// stack for the caller to use.
	program.push({ Asm::str(name), Asm::num(1), Asm::str("qel") }).op(korvane::test::op::GetVariable);
	program.push({ Asm::str("quibra") }).op(korvane::test::op::GetMember).push({ Asm::str("Game") }).op(korvane::test::op::GetMember);
	program.push({ Asm::str("getParameter") }).op(korvane::test::op::CallMethod).op(korvane::test::op::ToString);
}

//! A listener of the game's score display, as the head-up movie has: it traces "STARS/MAXSTARS".
std::vector<uint8_t> scoreListener()
{
	Asm program;
	// Storing to a register leaves the value on the stack, hence the Pop. Register 1 keeps the
	// listener object and register 2 its function.
	program.push({ Asm::num(0) }).op(korvane::test::op::InitObject).storeRegister(1).op(korvane::test::op::Pop);
	program.defineFunction("", {});
	// The body runs at each score update, not now, so it reads the parameters as they are then: 0
	// and 3 become "0/3".
	pushParameter(program, "STARS");
	program.push({ Asm::str("/") }).op(korvane::test::op::StringAdd);
	pushParameter(program, "MAXSTARS");
	program.op(korvane::test::op::StringAdd).op(korvane::test::op::Trace).endFunction();
	program.storeRegister(2).op(korvane::test::op::Pop);
	program.push({ Asm::reg(1), Asm::str("onScoreUpdate"), Asm::reg(2) }).op(korvane::test::op::SetMember);
	// Calls Game.addListener with the listener as its one argument and drops the result.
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
	// Not turns the test round, so the jump is taken when Key.keyListener already exists and skips
	// the whole installation.
	program.op(korvane::test::op::TypeOf).push({ Asm::str("undefined") }).op(korvane::test::op::StrictEquals).op(korvane::test::op::Not).ifTrue("installed");
	program.push({ Asm::num(0) }).op(korvane::test::op::InitObject).storeRegister(1).op(korvane::test::op::Pop);
	program.defineFunction("", {});
	// Joins its text when a key goes down, so it names the screen shown at that moment: Escape,
	// code 27, on the pause menu gives "KEY 27 PauseMenu".
	program.push({ Asm::str("KEY ") });
	program.push({ Asm::num(0), Asm::str("Key") }).op(korvane::test::op::GetVariable).push({ Asm::str("getCode") }).op(korvane::test::op::CallMethod);
	program.op(korvane::test::op::ToString).op(korvane::test::op::StringAdd).push({ Asm::str(" ") }).op(korvane::test::op::StringAdd);
	program.push({ Asm::str("Key") }).op(korvane::test::op::GetVariable).push({ Asm::str("screen") }).op(korvane::test::op::GetMember);
	program.op(korvane::test::op::ToString).op(korvane::test::op::StringAdd).op(korvane::test::op::Trace).endFunction();
	program.storeRegister(2).op(korvane::test::op::Pop);
	program.push({ Asm::reg(1), Asm::str("onKeyDown"), Asm::reg(2) }).op(korvane::test::op::SetMember);
	// This member is what the test at the top looks for on the next run.
	program.push({ Asm::str("Key") }).op(korvane::test::op::GetVariable).push({ Asm::str("keyListener"), Asm::reg(1) }).op(korvane::test::op::SetMember);
	program.push({ Asm::reg(1), Asm::num(1), Asm::str("Key") }).op(korvane::test::op::GetVariable);
	program.push({ Asm::str("addListener") }).op(korvane::test::op::CallMethod).op(korvane::test::op::Pop);
	// The label is the very end of the code, so a skipped installation goes straight on to
	// whatever is joined after it, such as the call that names the screen.
	program.label("installed");
	return program.code();
}

// Puts pieces of code one after another to run in that order. Jumps in SWF code are relative, so a
// piece still works at its new place.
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

// The order counts as well as the labels: tests compare the frame index, with "WinMenu" at 2, so a
// frame put in before it would shift that number.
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

}

std::vector<std::wstring> linesStartingWith(const korvane::test::LogCapture& capture, const std::wstring& prefix)
{
	std::vector<std::wstring> lines;
	for (const std::wstring& line : capture.lines())
	{
		// Searching backwards from position 0 can match nowhere but at the start of the line.
		if (line.rfind(prefix, 0) == 0)
			lines.push_back(line);
	}
	return lines;
}

void GameStateTest::SetUp()
{
	// A failure here ends SetUp and keeps the test from running, but TearDown still runs, so it
	// has to cope with members that were not set.
	ASSERT_TRUE(m_database.valid());
	const std::vector<uint8_t> movie = swf(HudFrames);
	// Stored under the id that GameState declares for its head-up movie, so the state gets this
	// movie in place of the game's own.
	m_database.store(L"Movies/Hud", new flash::FlashMovieResource(), &movie, &GameState::HudMovieGuid);
	m_database.resourceManager->addFactory(new flash::FlashMovieResourceFactory(m_database.database));

	m_inputSystem = new input::InputSystem();
	Ref<ScriptedDriver> driver = new ScriptedDriver();
	m_keyboard = new ScriptedDevice(input::CategoryKeyboard);
	driver->devices.push_back(m_keyboard);
	m_inputSystem->addDriver(driver);

	m_description = makeDescription({ 10, 10 });
	// 0.5 s are 30 steps of the machine; the frame counts in the tests rely on it.
	m_description->getGameInfo()->m_gameStartDelay = 0.5f;
	// No audio server here, so levels run silent unless musicPlayerWithSound replaces the
	// environment.
	m_environment = new palisar::Environment(new Settings(), m_database.database, nullptr, new TestInputServer(m_inputSystem, nullptr),
		nullptr, nullptr, nullptr, new TestResourceServer(m_database.resourceManager), nullptr, nullptr);
}

void GameStateTest::TearDown()
{
	// The machine and the state go first, while the sound system and the database they may use are
	// still open.
	m_machine.reset();
	m_state = nullptr;
	if (m_soundSystem)
		m_soundSystem->destroy();
	m_database.close();
}

void GameStateTest::enterLevel(int32_t group, int32_t level, MusicPlayer* musicPlayer, bool withBall, script::ScriptStopScope* scriptStops)
{
	// A new save game for each level entered, so scores set in one case do not reach the next.
	m_gameEnvironment = new GameEnvironment(m_description, new DynamicGameData(m_description->createSaveGame(), m_description), nullptr);
	m_counting = new CountingEntity();
	// Has to be set before the machine starts, because the init event reads it.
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
		// The ball depends on withBall alone; with just a music player the level entity gets none.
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
	// Starting enters the state, so the init events have run when this returns, before any frame.
	m_machine->start(m_state);
}

// Costs two frames, which a caller has to add to its count. The second one lets the key come up,
// so that pressing it again is a new press.
void GameStateTest::press(Key key)
{
	m_keyboard->set(key, 1.0f);
	m_machine->frame();
	m_keyboard->set(key, 0.0f);
	m_machine->frame();
}

void GameStateTest::enterPausedLevel()
{
	enterLevel(1, 3);
	// Gets past the 0.5 s start event, so the menu opens over a level in play.
	frames(40);
	m_keyboard->set(Key::KeyESCAPE, 1.0f);
	frames(3);
	m_keyboard->set(Key::KeyESCAPE, 0.0f);
	frames(5);
}

bool GameStateTest::movieKeyDown(int32_t keyCode) const
{
	const flash::ActionValue key = m_state->getMoviePlayer()->getGlobal(L"Key");
	// Stays null when the movie has no Key object of the expected class. That fails the test and
	// gives false, so false alone does not prove that the key is up.
	const flash::AsKey* asKey = key.isObject() ? checkedCast<const flash::AsKey>(key.getObject()) : nullptr;
	EXPECT_TRUE(asKey);
	return asKey && asKey->isDown(keyCode);
}

Ref<MusicPlayer> GameStateTest::musicPlayerWithSound()
{
	// The driver is a capture driver, so no sound device is needed. TearDown destroys the system.
	m_soundSystem = new sound::SoundSystem(new sound::test::CaptureDriver());
	sound::SoundSystemCreateDesc desc = testSoundDesc(8);
	EXPECT_TRUE(m_soundSystem->create(desc));
	// The player returned and the states entered later share this environment; a state entered
	// earlier keeps the silent one.
	m_environment = new palisar::Environment(new Settings(), m_database.database, new TestAudioServer(m_soundSystem, nullptr),
		new TestInputServer(m_inputSystem, nullptr), nullptr, nullptr, nullptr, new TestResourceServer(m_database.resourceManager), nullptr, nullptr);
	return new MusicPlayer(m_environment);
}

}
