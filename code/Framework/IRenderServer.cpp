/*
 * Defines the type record of IRenderServer, with IServer as base.
 */
#include "Framework/IRenderServer.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.IRenderServer", IRenderServer, IServer)

}
