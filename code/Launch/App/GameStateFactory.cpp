/*
 * Builds the game's state factory from three start options: start group, start level and language.
 */
#include "Launch/App/GameStateFactory.h"
#include "Shared/State/VoxaStateFactory.h"

namespace palisar
{

korvane::Ref<IStateFactory> createGameStateFactory(const StartOptions& options)
{
	return new game::VoxaStateFactory(options.startGroup, options.startLevel, options.language);
}

}
