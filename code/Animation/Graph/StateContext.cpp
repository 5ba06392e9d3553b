/*
 * Gives the playback position of a state's clip its run-time type.
 */
#include "Animation/Graph/StateContext.h"

namespace korvane::animation
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.animation.StateContext", StateContext, Object)

}
