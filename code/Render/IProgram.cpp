/*
 * Implements the runtime type information of IProgram, directly below Object.
 */
#include "Render/IProgram.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.IProgram", IProgram, Object)

}
