#pragma once

#include "Core/Ref.h"
#include "Framework/Launch/StartOptions.h"
#include "Framework/State/IStateFactory.h"

namespace palisar
{

//! The game's state factory for the start options.
korvane::Ref<IStateFactory> createGameStateFactory(const StartOptions& options);

}
