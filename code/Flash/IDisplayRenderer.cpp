/*
 * Supplies the run-time type information of the renderer interface.
 */
#include "Flash/IDisplayRenderer.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.IDisplayRenderer", IDisplayRenderer, Object)

}
