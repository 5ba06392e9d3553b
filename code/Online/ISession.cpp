/*
 * Registers the session interface with the runtime type system.
 */
#include "Online/ISession.h"

namespace korvane::online
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.online.ISession", ISession, Object)

}
