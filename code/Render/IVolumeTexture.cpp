/*
 * Implements the runtime type information of IVolumeTexture, with ITexture as its base.
 */
#include "Render/IVolumeTexture.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.IVolumeTexture", IVolumeTexture, ITexture)

}
