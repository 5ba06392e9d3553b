/*
 * Defines the type record of IInputServer, with IServer as base.
 */
#include "Framework/IInputServer.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.IInputServer", IInputServer, IServer)

}
