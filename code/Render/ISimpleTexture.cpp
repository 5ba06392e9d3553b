/*
 * Implements the runtime type information of ISimpleTexture, with ITexture as its base.
 */
#include "Render/ISimpleTexture.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.ISimpleTexture", ISimpleTexture, ITexture)

}
