/*
 * Defines the type record of IAudioServer, with IServer as base.
 */
#include "Framework/IAudioServer.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.IAudioServer", IAudioServer, IServer)

}
