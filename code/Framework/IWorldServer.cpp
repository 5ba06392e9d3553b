/*
 * Defines the type record of IWorldServer, with IServer as base.
 */
#include "Framework/IWorldServer.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.IWorldServer", IWorldServer, IServer)

}
