#pragma once

#include <cstdint>
#include <string>
#include "Core/Ref.h"

namespace palisar
{

class IServerFactory;
class IStateFactory;
struct StartOptions;

//! Makes the game's state factory from the start options; none when there is no game.
using StateFactoryMaker = korvane::Ref<IStateFactory> (*)(const StartOptions& options);

/*! The program's entry: parses the command line (the program path, then the text split at
 * blanks and tabs), reads the start options, makes the state factory with them and launches.
 * Answers the process's exit code.
 */
int32_t entry(const std::wstring& programPath, const std::wstring& commandLine, StateFactoryMaker makeStateFactory, IServerFactory* serverFactory);

}
