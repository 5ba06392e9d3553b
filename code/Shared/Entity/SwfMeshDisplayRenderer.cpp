/*
 * Holds only the runtime type registration of the display renderer interface.
 */
#include "Shared/Entity/SwfMeshDisplayRenderer.h"

namespace game
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.SwfMeshDisplayRenderer", SwfMeshDisplayRenderer, korvane::flash::IDisplayRenderer)

}
