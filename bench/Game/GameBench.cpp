#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include "Core/Io/Path.h"
#include "Core/Settings/PropertyBoolean.h"
#include "Core/Settings/PropertyInteger.h"
#include "Core/Settings/Settings.h"
#include "Database/Database.h"
#include "Framework/Application.h"
#include "Framework/IEnvironment.h"
#include "Framework/Launch/Launcher.h"
#include "Framework/ServerFactory.h"
#include "Framework/State/StateManager.h"
#include "Framework/StoredTypes.h"
#include "Platform/Win32/Win32Window.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/LevelGroup.h"
#include "Shared/Data/LevelInfo.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/GameContext.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Level/LevelEntityData.h"
#include "Shared/Level/LevelSceneData.h"
#include "Shared/Parameters.h"
#include "Shared/State/FrontEndState.h"
#include "Shared/State/GameState.h"
#include "Shared/State/LoadState.h"
#include "Shared/State/VoxaStateFactory.h"

// The whole game in this process on the sample content's test settings at 1280x720: start-up to
// the first frame of a level, chosen in the front end's menus with keys as a player does, and
// the frames of the largest sample level as the ball rests.
// SDL's offscreen driver offers only its own display mode (1024x768); for 1280x720 run it on a
// virtual X server: SDL_VIDEODRIVER=x11 xvfb-run -s "-screen 0 1280x720x24" GameBench.

namespace
{

using namespace korvane;

// The signal that asked the run to end (SIGINT, SIGTERM, SIGHUP), or 0.
std::atomic<int> s_endSignal{ 0 };

void requestEnd(int signal)
{
	s_endSignal.store(signal);
}

/*! The benchmarks stop at their next frame; main then closes the game and removes its store.
 * Installed even when SIGINT comes ignored, as it does to a background job of a script: the game
 * takes it then too, and whoever sends it to the bench wants the run to end.
 */
void endOnSignals()
{
	struct sigaction action = {};
	action.sa_handler = requestEnd;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART;
	for (int signal : { SIGINT, SIGTERM, SIGHUP })
		sigaction(signal, &action, nullptr);
}

bool endRequested()
{
	return s_endSignal.load() != 0;
}

double threadSeconds()
{
	timespec now = {};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double wallSeconds()
{
	timespec now = {};
	clock_gettime(CLOCK_MONOTONIC, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

//! The sample content's settings, 1280x720, rendering on the main thread; none when they cannot be read.
Ref<Settings> benchSettings()
{
	Ref<Settings> settings = palisar::readSettings(Path(L"" GAMEBENCH_SETTINGS));
	if (!settings)
		return nullptr;
	settings->setProperty(L"Render.DisplayMode/Width", new PropertyInteger(1280));
	settings->setProperty(L"Render.DisplayMode/Height", new PropertyInteger(720));
	settings->setProperty(L"Palisar.RenderThread", new PropertyBoolean(false));
	return settings;
}

class Game
{
public:
	Game()
	{
		::setenv("SDL_VIDEODRIVER", "offscreen", 0);
		::setenv("SDL_AUDIODRIVER", "dummy", 0);
		::setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);
		std::error_code error;
		std::string folder = (std::filesystem::temp_directory_path(error) / "korvane-gamebench-XXXXXX").string();
		if (::mkdtemp(folder.data()))
		{
			steamHome = folder;
			::setenv("KORVANE_STEAM_HOME", folder.c_str(), 1);
		}
		palisar::registerPlatformTypes();
	}

	~Game()
	{
		if (application)
		{
			application->destroy();
			// Its window posted the quit as it went: the next game in this process must not take it.
			palisar::takeWaitingMessages();
		}
		application = nullptr;
		// The store's per-user files live only as long as the run.
		if (!steamHome.empty())
		{
			std::error_code error;
			std::filesystem::remove_all(steamHome, error);
		}
	}

	/*! Creates the application, runs frames until the front end is up, chooses the first level of
	 * the first group with the keys a player presses, and runs frames until that level's game state
	 * has built a frame. The time spent between the keys is not counted in `seconds`.
	 */
	bool start(double& seconds)
	{
		const double begin = wallSeconds();
		Ref<Settings> settings = benchSettings();
		if (!settings)
			return false;
		application = new palisar::Application(new palisar::ServerFactory());
		const Ref<game::VoxaStateFactory> stateFactory = new game::VoxaStateFactory(-1, -1, L"en");
		if (!application->create(settings, stateFactory))
			return false;
		if (!framesUntilFrontEnd())
			return false;
		seconds = wallSeconds() - begin;
		// As the end-to-end test plays it: the first key ends the intro, Return opens the level list
		// at the first group, Return again loads its first level.
		for (SDL_Keycode key : { SDLK_ESCAPE, SDLK_RETURN, SDLK_RETURN })
		{
			if (!press(key))
				return false;
		}
		const double load = wallSeconds();
		if (!framesUntilPlaying())
			return false;
		seconds += wallSeconds() - load;
		return true;
	}

	bool framesUntilFrontEnd()
	{
		for (int32_t i = 0; i < 2000; ++i)
		{
			if (endRequested() || !application->update())
				return false;
			Ref<palisar::StateManager> stateManager = checkedCast<palisar::StateManager>(application->getStateManager());
			if (stateManager && checkedCast<game::FrontEndState>(stateManager->getCurrent()))
				return true;
		}
		return false;
	}

	/*! A key pressed and released in the game's window, each held for 100 ms of frames, so that the
	 * game's fixed steps see both and the front end's menu takes them one after the other.
	 */
	bool press(SDL_Keycode key)
	{
		for (bool down : { true, false })
		{
			SDL_Event event = {};
			event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
			event.key.windowID = gameWindowId();
			event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
			event.key.keysym.sym = key;
			event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
			if (SDL_PushEvent(&event) != 1)
				return false;
			for (const double until = wallSeconds() + 0.1; wallSeconds() < until;)
			{
				if (endRequested() || !application->update())
					return false;
			}
		}
		return true;
	}

	//! The render view shows the game's window as the foreground one; ids grow with every game in the process.
	static Uint32 gameWindowId()
	{
		SDL_Window* window = korvane::win32::getSdlWindow(GetForegroundWindow());
		return window ? SDL_GetWindowID(window) : 0;
	}

	//! Runs frames until a game state is current and has updated once; false when the game ends or 2000 frames pass.
	bool framesUntilPlaying()
	{
		for (int32_t i = 0; i < 2000; ++i)
		{
			if (endRequested() || !application->update())
				return false;
			if (playing())
				return application->update();
		}
		return false;
	}

	game::GameState* playing() const
	{
		Ref<palisar::StateManager> stateManager = checkedCast<palisar::StateManager>(application->getStateManager());
		return stateManager ? checkedCast<game::GameState>(stateManager->getCurrent()) : nullptr;
	}

	//! Loads the sample level with the most blocks; false when no level can be played.
	bool loadLargestLevel()
	{
		game::GameState* state = playing();
		game::GameEnvironment* gameEnvironment = state ? state->getGameContext()->getGameEnvironment() : nullptr;
		const game::GameInfo* gameInfo = gameEnvironment ? gameEnvironment->getStaticGameInfo()->getGameInfo() : nullptr;
		db::Database* database = application->getEnvironment()->getDatabase();
		if (!gameInfo || !database)
			return false;
		const game::LevelInfo* largest = nullptr;
		size_t largestBlocks = 0;
		for (const game::LevelGroup* group : gameInfo->m_levelGroups)
		{
			if (!group)
				continue;
			for (const game::LevelInfo* level : group->m_levelInfos)
			{
				Ref<game::LevelSceneData> scene = level ? database->getObjectReadOnly<game::LevelSceneData>(level->m_guid) : nullptr;
				const size_t blocks = scene && scene->m_levelEntityData ? scene->m_levelEntityData->m_voxas.size() : 0;
				if (blocks > largestBlocks)
				{
					largest = level;
					largestBlocks = blocks;
				}
			}
		}
		if (!largest)
			return false;
		this->largestBlocks = largestBlocks;
		application->getStateManager()->enter(new game::LoadState(application->getEnvironment(), gameEnvironment, new game::Parameters(),
			largest->m_twoDmode, largest->m_guid));
		application->update();
		return framesUntilPlaying();
	}

	Ref<palisar::Application> application;
	size_t largestBlocks = 0;
	std::string steamHome;
};

Game* s_game = nullptr;

// Start-up of the whole game as the launcher does it, up to the first frame of the first level:
// the time to the front end and the time from the key that loads the level to its first frame.
void BM_StartupToFirstLevelFrame(benchmark::State& state)
{
	for (auto _ : state)
	{
		// One game at a time, as the launcher runs it.
		delete s_game;
		s_game = nullptr;
		Game* game = new Game();
		double elapsed = 0.0;
		const bool started = game->start(elapsed);
		if (!started)
		{
			delete game;
			state.SkipWithError(endRequested() ? "ended by a signal" : "the game did not reach a level");
			return;
		}
		state.SetIterationTime(elapsed);
		// The last start-up goes on to the frame benchmark.
		s_game = game;
	}
}
BENCHMARK(BM_StartupToFirstLevelFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

/*! One frame of the largest sample level: update, build and draw on the main thread. The time is
 * the main thread's CPU time, which leaves out llvmpipe's rasteriser threads but takes in the
 * OpenGL front end that the D3D9 layer calls.
 */
void BM_LevelFrameMainThreadCpu(benchmark::State& state)
{
	if (!s_game || !s_game->loadLargestLevel())
	{
		state.SkipWithError(endRequested() ? "ended by a signal" : "no level to play");
		return;
	}
	if (game::GameState* playing = s_game->playing())
	{
		state.counters["width"] = double(playing->getViewWidth());
		state.counters["height"] = double(playing->getViewHeight());
	}
	state.counters["blocks"] = double(s_game->largestBlocks);
	for (auto _ : state)
	{
		if (endRequested())
		{
			state.SkipWithError("ended by a signal");
			break;
		}
		const double start = threadSeconds();
		const bool running = s_game->application->update();
		state.SetIterationTime(threadSeconds() - start);
		if (!running)
		{
			state.SkipWithError("the game ended");
			break;
		}
	}
}
BENCHMARK(BM_LevelFrameMainThreadCpu)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

}

// The last game is closed before the process ends, so that its store folder is removed; so it is
// after a signal, which then ends the process as it would have without the cleanup.
int main(int argc, char** argv)
{
	// First of all: a signal before this would be lost, or end the run without its cleanup.
	endOnSignals();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	if (!endRequested())
		benchmark::RunSpecifiedBenchmarks();
	delete s_game;
	s_game = nullptr;
	benchmark::Shutdown();
	if (const int signal = s_endSignal.load())
	{
		std::cout.flush();
		std::fflush(nullptr);
		std::signal(signal, SIG_DFL);
		std::raise(signal);
	}
	return 0;
}
