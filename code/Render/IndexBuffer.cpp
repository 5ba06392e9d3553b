/*
 * Implements the runtime type information of IndexBuffer, directly below Object.
 */
#include "Render/IndexBuffer.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.IndexBuffer", IndexBuffer, Object)

}
