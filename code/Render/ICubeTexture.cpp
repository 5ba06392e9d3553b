/*
 * Implements the runtime type information of ICubeTexture, with ITexture as its base.
 */
#include "Render/ICubeTexture.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.ICubeTexture", ICubeTexture, ITexture)

}
