/*
 * Implements the runtime type information of RenderTargetSet, directly below Object.
 */
#include "Render/RenderTargetSet.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.RenderTargetSet", RenderTargetSet, Object)

}
