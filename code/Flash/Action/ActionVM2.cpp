/*
 * An interpreter whose execute returns at once, leaving the frame untouched.
 */
#include "Flash/Action/ActionVM2.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.ActionVM2", ActionVM2, IActionVM)

void ActionVM2::execute(ActionFrame* /*frame*/)
{
}

}
