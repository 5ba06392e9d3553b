/*
 * Registers the runtime type record of the abstract pose controller description.
 */
#include "Animation/IPoseController.h"
#include "Animation/IPoseControllerData.h"

namespace korvane::animation
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.animation.IPoseControllerData", IPoseControllerData, ISerializable)

}
