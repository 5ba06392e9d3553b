/*
 * Implements the runtime type record for the concrete pause control.
 */
#include "Framework/State/UpdateControl.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.UpdateControl", UpdateControl, IUpdateControl)

}
