/*
 * Gives IProcess its type record, naming Object but not IWaitable as base.
 */
#include "Core/System/IProcess.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.IProcess", IProcess, Object)

}
