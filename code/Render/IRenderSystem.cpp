/*
 * Implements the runtime type information of IRenderSystem, directly below Object.
 */
#include "Render/IRenderSystem.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.IRenderSystem", IRenderSystem, Object)

}
