#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Shared/Camera/PlayerCamera.h"
#include "Shared/State/FrontEndState.h"
#include "Shared/State/LoadState.h"
#include "GameStateTestSupport.h"

namespace game::test
{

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

}
