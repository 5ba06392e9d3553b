/*
 * Implements the runtime type information of IProgramCompiler, directly below Object.
 */
#include "Render/IProgramCompiler.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.IProgramCompiler", IProgramCompiler, Object)

}
