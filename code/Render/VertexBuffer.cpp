/*
 * Defines the type record of the abstract vertex buffer, with Object as its base.
 */
#include "Render/VertexBuffer.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.VertexBuffer", VertexBuffer, Object)

}
