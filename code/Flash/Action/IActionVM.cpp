#include "Flash/Action/IActionVM.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.IActionVM", IActionVM, Object)

}
