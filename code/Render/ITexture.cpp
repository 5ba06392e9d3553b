/*
 * Implements the runtime type information of ITexture, which the texture interfaces name as base.
 */
#include "Render/ITexture.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.ITexture", ITexture, Object)

}
