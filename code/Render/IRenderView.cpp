/*
 * Implements the runtime type information of IRenderView, directly below Object.
 */
#include "Render/IRenderView.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.IRenderView", IRenderView, Object)

}
