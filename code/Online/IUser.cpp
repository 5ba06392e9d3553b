/*
 * Registers the platform user interface with the runtime type system.
 */
#include "Online/IUser.h"

namespace korvane::online
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.online.IUser", IUser, Object)

}
