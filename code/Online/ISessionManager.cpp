/*
 * Registers the session manager interface with the runtime type system.
 */
#include "Online/ISessionManager.h"

namespace korvane::online
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.online.ISessionManager", ISessionManager, Object)

}
