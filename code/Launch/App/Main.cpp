#include <string>
#include <unistd.h>

#include "Core/System/NativeString.h"
#include "Framework/Launch/Entry.h"
#include "Framework/Launch/TerminateRequest.h"
#include "Framework/ServerFactory.h"
#include "Framework/StoredTypes.h"
#include "Launch/App/GameStateFactory.h"

namespace
{

std::wstring getProgramPath()
{
	std::string path(4096, '\0');
	const ssize_t size = ::readlink("/proc/self/exe", path.data(), path.size());
	path.resize(size > 0 ? size_t(size) : 0);
	return korvane::core::nativeToWide(path);
}

}

int main(int argc, char** argv)
{
	// Before any thread starts, so that none of them takes the signals.
	const palisar::TerminateRequest terminateRequest;

	// The entry takes the command line as one text, as the system hands it over elsewhere.
	std::wstring commandLine;
	for (int i = 1; i < argc; ++i)
	{
		if (i > 1)
			commandLine += L' ';
		commandLine += korvane::core::nativeToWide(argv[i]);
	}
	// The settings name the render system, sound driver, session, physics and script managers by type.
	palisar::registerPlatformTypes();
	const korvane::Ref<palisar::ServerFactory> servers = new palisar::ServerFactory();
	return palisar::entry(getProgramPath(), commandLine, &palisar::createGameStateFactory, servers);
}
