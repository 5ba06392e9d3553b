#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Common/TestDatabase.h"
#include "Flash/FlashMoviePlayer.h"
#include "Flash/FlashSpriteInstance.h"
#include "Framework/Environment.h"
#include "Input/InputSystem.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/Entity/GameEntity.h"
#include "Shared/Entity/PickupEntity.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/GameContext.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Level/LevelEntity.h"
#include "Shared/Music/MusicPlayer.h"
#include "Shared/Parameters.h"
#include "Shared/State/GameState.h"
#include "Sound/SoundSystem.h"
#include "PlayerTestSupport.h"
#include "SharedTestSupport.h"
#include "StateMachine.h"

namespace game::test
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

//! The captured lines that begin with the prefix, in order.
std::vector<std::wstring> linesStartingWith(const korvane::test::LogCapture& capture, const std::wstring& prefix);

/*! A level of a description of two groups of ten levels, played by a game state on a state machine
 * that steps 1/60 s an update, with a scripted keyboard and a head-up movie written for the tests
 * (60 frames a second, so one movie frame an update). The movie's frames, by label: "EmptyFrame"
 * (the first; a score listener that traces "STARS/MAXSTARS", and a key listener that traces
 * "KEY <code> <screen>" for each key pressed), "PauseMenu", "WinMenu" and "FailureMenu" (each
 * names itself the screen), and frames that send FSCommands: "TwoCommands" (UnmuffleSound, then
 * PauseActionContinue), "Quit", "NextLevel" (SetGroup, SetLevel, LoadLevel), "Select"
 * (PlayMenuSoundSelect), "ContinueFirst" and "MuteFirst" (PauseActionContinue or ToggleMuteMusic,
 * then MuffleSound), and "Flood" (fifty MuffleSound, then on to "FloodAgain", which plays "Flood"
 * again).
 */
class GameStateTest : public ::testing::Test
{
public:
	void SetUp() override;

	void TearDown() override;

	/*! A game state for level l of group g entered on a fresh state machine. With a music player,
	 * or when asked for a ball, the level also gets a level entity (whose pixelation the music
	 * follows) holding a ball without a body, and so a player camera.
	 */
	void enterLevel(int32_t group, int32_t level, MusicPlayer* musicPlayer = nullptr, bool withBall = false, script::ScriptStopScope* scriptStops = nullptr);

	void frames(int32_t count) { m_machine->frames(count); }

	//! One frame with the key held, then one with it released.
	void press(Key key);

	//! Level 3 of group 1 played for a while, then Escape pressed and released: the pause menu.
	void enterPausedLevel();

	bool paused() const { return m_machine->control.getPause(); }

	int32_t parameter(const wchar_t* name) const { return m_parameters->get(name); }

	uint32_t movieFrame() const { return m_state->getMoviePlayer()->getMovieInstance()->getCurrentFrame(); }

	//! Whether the head-up movie holds the key down, as its key events told it.
	bool movieKeyDown(int32_t keyCode) const;

	//! A music player over a sound system that plays into memory; the environment gets its audio server.
	Ref<MusicPlayer> musicPlayerWithSound();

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
