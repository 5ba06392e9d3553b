/*
 * Defines the type record of IScriptServer, with IServer as base.
 */
#include "Framework/IScriptServer.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.IScriptServer", IScriptServer, IServer)

}
