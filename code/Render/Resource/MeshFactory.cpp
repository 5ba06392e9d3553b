/*
 * Implements the runtime type information of MeshFactory, directly below Object.
 */
#include "Render/Resource/MeshFactory.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.MeshFactory", MeshFactory, Object)

}
