/*
 * Defines the run-time type record of the script manager interface, based on Object.
 */
#include "Script/IScriptManager.h"

namespace korvane::script
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.script.IScriptManager", IScriptManager, Object)

}
