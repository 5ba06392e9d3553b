#pragma once

#include "Core/Ref.h"
#include "Framework/Launch/StartOptions.h"
#include "Framework/State/IStateFactory.h"

namespace palisar
{

/*! The game's state factory for the start options; none while the game is not part of the
 * build, which the launcher then reports.
 */
korvane::Ref<IStateFactory> createGameStateFactory(const StartOptions& options);

}
