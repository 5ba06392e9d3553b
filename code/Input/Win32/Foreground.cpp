#include "Input/Win32/Foreground.h"
#include "Platform/Win32/Win32Input.h"

namespace korvane::input
{

bool isApplicationForeground()
{
	DWORD processId = 0;
	GetWindowThreadProcessId(GetActiveWindow(), &processId);
	return processId == GetCurrentProcessId();
}

}
