/*
 * Registers the socket address base class with the runtime type system.
 */
#include "Net/SocketAddress.h"

namespace korvane::net
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.net.SocketAddress", SocketAddress, Object)

}
