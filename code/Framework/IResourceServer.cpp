/*
 * Defines the type record of IResourceServer, with IServer as base.
 */
#include "Framework/IResourceServer.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.IResourceServer", IResourceServer, IServer)

}
