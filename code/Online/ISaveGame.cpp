/*
 * Registers the save game interface with the runtime type system.
 */
#include "Online/ISaveGame.h"

namespace korvane::online
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.online.ISaveGame", ISaveGame, Object)

}
