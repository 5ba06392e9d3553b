/*
 * Registers the run-time type of the abstract base for chain definitions.
 */
#include "World/PostProcess/PostProcessDefine.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.PostProcessDefine", PostProcessDefine, ISerializable)

}
