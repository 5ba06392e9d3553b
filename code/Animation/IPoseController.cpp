/*
 * Registers the runtime type record of the abstract pose controller interface.
 */
#include "Animation/IPoseController.h"

namespace korvane::animation
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.animation.IPoseController", IPoseController, Object)

}
