/*
 * Defines the run-time type record of the script class interface, based on Object.
 */
#include "Script/IScriptClass.h"

namespace korvane::script
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.script.IScriptClass", IScriptClass, Object)

}
