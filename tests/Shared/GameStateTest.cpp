/*
 * Plays levels through GameState one update at a time and checks what that leaves behind:
 * parameters, pending events, pause and menu, the state queued next, and the music player's fades.
 * A test calls enterLevel to build a level and start the machine, then moves time with frames or
 * press and acts as player, script or menu movie by setting parameters, sending commands or
 * jumping to a movie frame. Many effects appear in the update after their cause, so a frame often
 * stands between the two. Frame counts are picked around delays in seconds, at 60 steps a second.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionObject.h"
#include "Framework/State/ActivationAction.h"
#include "Script/ScriptStopScope.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Movie/As_qel_quibra_Game.h"
#include "Shared/State/LoadState.h"
#include "Shared/State/TheEndState.h"
#include "Shared/State/UnloadState.h"
#include "GameStateTestSupport.h"

namespace game::test
{

TEST_F(GameStateTest, EnteringSetsUpTheLevel)
{
	// No frame runs after this, so the checks see what entering alone did: the start event still
	// has its whole 0.5 s, the delay given in SetUp.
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
	// The wide name is narrowed one character at a time for the failure message, which works
	// because these names are plain ASCII.
	for (const auto& e : expected)
		EXPECT_EQ(e.value, parameter(e.name)) << std::string(e.name, e.name + std::wcslen(e.name));
}

TEST_F(GameStateTest, EdgeCases)
{
	// A case plays level 3 of its group. The group matters because group 0 treats the score
	// display and a completion differently from the later one.
	struct Case
	{
		const char* name;
		int32_t group;
		std::function<void(GameStateTest&)> run;
	};
	const Case cases[] = {
		{ "StartGame freezes ticks", 1, [](GameStateTest& t) {
			// 29 steps are 0.483 s, just short of the 0.5 s delay, and 31 are 0.517 s. Step 30 is
			// passed over, because the rounding of the sum decides on which side of the limit it
			// falls.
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
			// 89 steps are 1483.3 ms, kept as the whole number 1483.
			t.frames(90);
			// The last update saw a state time of 89 steps.
			EXPECT_EQ(int32_t(89.0f / 60.0f * 1000.0f), t.parameter(L"TIME"));
		} },
		{ "a pause during a pending event stops its countdown", 1, [](GameStateTest& t) {
			// Five frames and the two of press are at most 7/60 s, so the start event is still
			// pending when the menu opens. The 60 paused frames are twice the whole delay and
			// would finish a countdown that went on.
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
			// 40 frames are 0.667 s and put the 0.5 s start event out of the way; other cases
			// begin the same way.
			t.frames(40);
			t.press(Key::KeyESCAPE);
			t.m_parameters->set(L"FINISHED", 1);
			// 200 frames are 3.3 s, longer than the 2 s a completion waits, so a countdown running
			// behind the menu would show.
			t.frames(200);
			EXPECT_TRUE(t.m_state->getPendingEvent() != L"LevelComplete");
			t.m_state->command(t.m_machine->manager, t.m_machine->control, L"PauseActionContinue", L"");
			t.frames(1);
			EXPECT_EQ(L"LevelComplete", t.m_state->getPendingEvent());
			// 118 further steps make 1.967 s, so the level still plays; with the three after them
			// it is 2.017 s.
			t.frames(118);
			EXPECT_FALSE(t.paused());
			// 2.0 s of 1/60 s steps, give or take the rounding of the sum.
			t.frames(3);
			// The completion ran: paused on the win menu.
			EXPECT_TRUE(t.paused());
			EXPECT_EQ(0, t.parameter(L"SCORE_SHOW"));
			EXPECT_EQ(-1, t.parameter(L"UNLOCKED_WORLD"));
			// Movie frames count from zero, so 2 is the third one, "WinMenu".
			EXPECT_EQ(2u, t.movieFrame());
			// The first group records nothing and shows no group state.
			EXPECT_EQ(0u, t.m_parameters->getValues().count(L"WIN_MENU_STATE"));
		} },
		{ "a completion in a later group records the run", 1, [](GameStateTest& t) {
			t.m_parameters->set(L"SCORE", 120);
			t.m_parameters->set(L"FINISHED", 1);
			korvane::test::LogCapture errors;
			// 31 frames cover the start event and 121 the 2 s before a completion, with two to
			// spare: enough even when one wait begins after the other ends.
			t.frames(31 + 121 + 2);
			EXPECT_TRUE(t.paused());
			EXPECT_EQ(2u, t.movieFrame());
			EXPECT_EQ(0, t.parameter(L"WIN_MENU_STATE"));
			// Scores lie in one row over the groups of ten: level 3 of group 1 is slot 1 * 10 + 3
			// = 13.
			EXPECT_EQ(120, t.m_gameEnvironment->getGameData()->getScore(13));
			// No session here: the save game cannot be written, and the achievement the score earns,
			// rewarded through the game context, cannot be given; both say so.
			const std::vector<std::wstring> expected = {
				L"Unable to create save game",
				L"Unable to reward achievement \"ACHIEVEMENT_SCORE_100\"; no achievement or session"
			};
			// Comparing the whole list also fixes the order, the save before the achievement, and
			// fails on any further line captured.
			EXPECT_EQ(expected, errors.lines());
		} },
		{ "deactivation opens the pause menu, reactivation leaves it", 1, [](GameStateTest& t) {
			t.frames(40);
			palisar::ActivationAction deactivated(false);
			t.m_state->take(&deactivated);
			// Taking the action does not pause by itself; the next update opens the menu.
			EXPECT_FALSE(t.paused());
			t.frames(1);
			EXPECT_TRUE(t.paused());
			EXPECT_TRUE(t.m_state->isMenuShown());
			palisar::ActivationAction activated(true);
			t.m_state->take(&activated);
			// Coming back does not resume play: ten frames later the menu still waits for a
			// command.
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
			// The first update ran UnmuffleSound, which leaves the pause alone.
			// PauseActionContinue was kept for this one, although the movie has already stopped.
			t.frames(1);
			EXPECT_FALSE(t.paused());
			EXPECT_FALSE(t.m_state->isMenuShown());
		} },
		{ "SCORE_SHOW in the first group", 0, [](GameStateTest& t) {
			t.frames(40);
			t.press(Key::KeyESCAPE);
			// Opening and leaving the menu switch the value between 0 and 3 here, and between 2
			// and 1 in the later group. The command sets it at once, with no frame in between.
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
			// One update is enough: unlike a 1 in FINISHED, a 2 does not wait for a 2 s event.
			t.frames(1);
			EXPECT_TRUE(checkedCast<UnloadState>(t.m_machine->manager->getPending()));
		} },
		{ "a first completion of the game plays the end sequence", 1, [](GameStateTest& t) {
			t.frames(40);
			// Every level after the first group done but this one.
			std::vector<int32_t>& scores = t.m_gameEnvironment->getGameData()->getSaveGameData()->m_score;
			// The ten slots of group 0 are left untouched, and the end still comes. Slot 13, this
			// level, goes back to 0, the mark of a level not done, so that this run is the one
			// that completes the game.
			std::fill(scores.begin() + 10, scores.end(), 100);
			scores[13] = 0;
			t.m_parameters->set(L"SCORE", 50);
			// Calling it directly skips the 2 s wait. It marks the end as pending, and the next
			// update queues the state.
			t.m_state->completeLevel();
			EXPECT_TRUE(t.m_state->isTheEndPending());
			t.frames(1);
			EXPECT_TRUE(checkedCast<TheEndState>(t.m_machine->manager->getPending()));
		} },
		{ "quitting ends the program", 1, [](GameStateTest& t) {
			t.frames(40);
			t.press(Key::KeyESCAPE);
			t.m_state->getMoviePlayer()->gotoAndPlay(L"Quit");
			// A single call covers the whole way: the movie reaches the label, the state runs its
			// command and the result comes back.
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
			// Only the level changes before the second try, so it was 12, past the ten levels of a
			// group, that stopped the first one and not the group text "x".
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
		// Taking the machine down has to send the destroy event although the fixture still holds
		// the state and the entity. The count is 1 because enterLevel makes a new entity for each
		// case.
		m_machine.reset();
		EXPECT_EQ(1, m_counting->destroys);
	}
}

}

namespace game::test
{

TEST_F(GameStateTest, TheMusicFollowsThePixelationTheMenusAndTheScriptsAndTheHudMovieSeesTheGame)
{
	// Has to come before enterLevel, because it replaces m_environment with one that has an audio
	// server, and the game state is built on that.
	Ref<MusicPlayer> player = musicPlayerWithSound();
	// Starting at a quarter of the volume lets the 1.0 expected later show that the state raised
	// it.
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
	// Walks the path one name at a time, as a script in the movie does, and has to end at the very
	// object the state holds.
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
	// The highest value guards the loop: two values that stayed at zero would be equal in each
	// step as well.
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
	// A command changes what is asked for; the player's target follows in the next update, hence a
	// frame after each.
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

	// The machine goes first, with the load state it has queued, and then this test's own
	// references to that state and to the player.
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
	// Sends the three commands that pick a level and returns the stop counts handed to the queued
	// load state. No frame runs between the calls, so m_state stays in charge and each load takes
	// the place of the one queued before.
	const auto load = [&](const wchar_t* group, const wchar_t* level) {
		m_state->command(m_machine->manager, m_machine->control, L"SetGroup", group);
		m_state->command(m_machine->manager, m_machine->control, L"SetLevel", level);
		m_state->command(m_machine->manager, m_machine->control, L"LoadLevel", L"");
		Ref<LoadState> next = checkedCast<LoadState>(m_machine->manager->getPending());
		// EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
		// lambda that returns one; the null check after it covers the failure.
		EXPECT_TRUE(next);
		return next ? Ref<script::ScriptStopScope>(next->getScriptStops()) : nullptr;
	};
	EXPECT_EQ(stops, load(L"1", L"3"));
	const Ref<script::ScriptStopScope> other = load(L"1", L"4");
	EXPECT_TRUE(other);
	EXPECT_NE(stops, other);
	// Group and level both have to match: level 3 of group 0 is another level.
	EXPECT_NE(stops, load(L"0", L"3"));
	m_machine.reset();
}

// A level completed under a script's temporary volume shows the win menu at full volume at once.
TEST_F(GameStateTest, CompletionSetsTheMusicToFullVolumeAtOnce)
{
	Ref<MusicPlayer> player = musicPlayerWithSound();
	enterLevel(1, 3, player);
	frames(40);
	// Half volume for 100 s without a fade outlasts the whole test, so the volume cannot come back
	// by running out.
	m_state->getGameContext()->setGlobalTempVolume(0.5f, 100.0f, 0.0f);
	m_parameters->set(L"FINISHED", 1);
	// One second is half of the completion's wait, so the script's volume still holds.
	frames(60);
	EXPECT_EQ(0.5f, player->getMasterVolume().value());
	// Ends at the first paused frame, so the volume is read the moment the win menu appears; 600
	// frames, 10 s, bound the wait.
	for (int32_t i = 0; i < 600 && !paused(); ++i)
		frames(1);
	ASSERT_TRUE(paused());
	EXPECT_EQ(2u, movieFrame());
	// Both have to be 1: a fade just begun would have its target there but not yet its value.
	EXPECT_EQ(1.0f, player->getMasterVolume().value());
	EXPECT_EQ(1.0f, player->getMasterVolume().target);
	m_machine.reset();
}

// The flowers count themselves in when the level starts; the run starts with none taken, and the
// head-up movie shows that before its first update.
TEST_F(GameStateTest, ALevelStartsWithItsOwnFlowerCountOnTheHeadUpDisplay)
{
	// Set before enterLevel, which hands the number to the counting entity. Its init event adds it
	// to STARS, and by the end of the start the sum is in MAXSTARS and STARS is back at 0.
	m_flowers = 3;
	// Captures from before the level starts, because the trace looked for comes while it is being
	// entered.
	korvane::test::LogCapture debug(log::debug);
	const auto traces = [&debug] { return linesStartingWith(debug, L"TRACE "); };
	enterLevel(1, 3);
	EXPECT_EQ(3, parameter(L"MAXSTARS"));
	EXPECT_EQ(0, parameter(L"STARS"));
	EXPECT_EQ(std::vector<std::wstring>{ L"TRACE \"0/3\"" }, traces());
	// An update may trace again, so from here on the last line is what counts.
	frames(1);
	ASSERT_FALSE(traces().empty());
	EXPECT_EQ(L"TRACE \"0/3\"", traces().back());
}

}
