/*
 * Implements the runtime type information of Mesh; its accessors are inline in the header.
 */
#include "Render/Resource/Mesh.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.Mesh", Mesh, Object)

}
