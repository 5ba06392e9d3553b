/*
 * Keeps the process-wide hooks, built from the defaults on first use.
 */
#include "Shared/State/FrontEndHooks.h"

namespace game
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.FrontEndMusic", FrontEndMusic, korvane::Object)

FrontEndHooks& getFrontEndHooks()
{
	static FrontEndHooks hooks = defaultFrontEndHooks();
	return hooks;
}

}
