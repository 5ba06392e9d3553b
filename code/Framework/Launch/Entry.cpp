#include "Framework/Launch/Entry.h"

#include "Framework/IServerFactory.h"
#include "Framework/Launch/CommandLine.h"
#include "Framework/Launch/Launcher.h"
#include "Framework/Launch/StartOptions.h"
#include "Framework/State/IStateFactory.h"

namespace palisar
{

int32_t entry(const std::wstring& programPath, const std::wstring& commandLine, StateFactoryMaker makeStateFactory, IServerFactory* serverFactory)
{
	const CommandLine parsed(programPath, commandLine);
	const StartOptions options = StartOptions::read(parsed);
	const korvane::Ref<IStateFactory> stateFactory = makeStateFactory ? makeStateFactory(options) : nullptr;
	return launch(parsed, stateFactory, serverFactory);
}

}
