#include "Core/Log/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Core/Io/Utf8Encoding.h"

namespace korvane::core
{
bool isDebuggerAttached()
{
	FILE* status = std::fopen("/proc/self/status", "r");
	if (!status)
		return false;
	bool attached = false;
	char line[256];
	while (std::fgets(line, sizeof(line), status))
	{
		if (std::strncmp(line, "TracerPid:", 10) == 0)
		{
			attached = std::atoi(line + 10) != 0;
			break;
		}
	}
	std::fclose(status);
	return attached;
}

bool isDebugOutputEnabled()
{
	// Read once: a debugger attached later is not noticed. The variable is read every time, which is cheap.
	static const bool s_debuggerAttached = isDebuggerAttached();
	if (s_debuggerAttached)
		return true;
	const char* variable = std::getenv("KORVANE_DEBUG_OUTPUT");
	return variable && std::strcmp(variable, "1") == 0;
}

void writeDebugOutput(std::wstring_view text)
{
	if (text.empty() || !isDebugOutputEnabled())
		return;

	Utf8Encoding utf8;
	std::string bytes(text.size() * IEncoding::MaxEncodedSize, '\0');
	const int32_t size = utf8.encode(text.data(), int32_t(text.size()), reinterpret_cast<uint8_t*>(bytes.data()));

	// One locked write per piece of text keeps pieces from several threads apart.
	::flockfile(stderr);
	std::fwrite(bytes.data(), 1, size_t(size), stderr);
	std::fflush(stderr);
	::funlockfile(stderr);
}

}
