/*
 * Registers the leaderboard interface with the runtime type system.
 */
#include "Online/ILeaderboard.h"

namespace korvane::online
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.online.ILeaderboard", ILeaderboard, Object)

}
