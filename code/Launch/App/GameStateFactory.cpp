#include "Launch/App/GameStateFactory.h"

namespace palisar
{

korvane::Ref<IStateFactory> createGameStateFactory(const StartOptions&)
{
	// The game's states are not built yet.
	return nullptr;
}

}
