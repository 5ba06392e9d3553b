/*
 * Implements the runtime type record for the abstract pause control.
 */
#include "Framework/State/IUpdateControl.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.IUpdateControl", IUpdateControl, korvane::Object)

}
