#pragma once

#include "Core/Ref.h"
#include "Shared/Movie/As_qel_quibra_Game.h"
#include "Shared/Movie/As_qel_quibra_LevelStats.h"

namespace korvane::flash
{
class ActionObject;
class FlashMoviePlayer;
}

namespace palisar
{
class IEnvironment;
}

namespace game
{

class GameContext;
class GameEnvironment;

//! The classes made for one movie, which its state keeps and releases in leave.
struct MenuMovieClasses
{
	korvane::Ref<As_qel_quibra_LevelStats> levelStats;
	//! Only when a game context was given.
	korvane::Ref<As_qel_quibra_Game> game;
};

/*! Offers the game's classes to a movie through its global "qel": "qel.palisar.DisplayMode"
 * (the shared class), "qel.palisar.Configure" (a new class over the environment) and
 * "qel.quibra.LevelStats" (a new class over the game environment); with a game context also
 * "qel.quibra.Game", for a level's head-up movie. Members "qel" already holds are kept, apart
 * from "palisar" and "quibra", which are replaced. Nothing happens without a movie player or
 * before its movie was set up; the result then holds nothing.
 */
MenuMovieClasses registerMenuMovieClasses(korvane::flash::FlashMoviePlayer* moviePlayer, palisar::IEnvironment* environment,
	GameEnvironment* gameEnvironment, GameContext* gameContext = nullptr);

//! The same on a movie's global object.
MenuMovieClasses registerMenuMovieClasses(korvane::flash::ActionObject* global, palisar::IEnvironment* environment,
	GameEnvironment* gameEnvironment, GameContext* gameContext = nullptr);

}
