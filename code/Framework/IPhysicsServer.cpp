/*
 * Defines the type record of IPhysicsServer, with IServer as base.
 */
#include "Framework/IPhysicsServer.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.IPhysicsServer", IPhysicsServer, IServer)

}
