/*
 * Registers the run-time type of the abstract base for steps.
 */
#include "World/PostProcess/PostProcessStep.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.PostProcessStep", PostProcessStep, ISerializable)

}
