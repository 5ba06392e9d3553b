/*
 * Implements the runtime type information of ProgramResource, with ISerializable as its base.
 */
#include "Render/ProgramResource.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.ProgramResource", ProgramResource, ISerializable)

}
