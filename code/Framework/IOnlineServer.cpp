/*
 * Defines the type record of IOnlineServer, with IServer as base.
 */
#include "Framework/IOnlineServer.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.IOnlineServer", IOnlineServer, IServer)

}
