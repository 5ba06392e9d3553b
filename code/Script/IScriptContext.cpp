#include "Script/IScriptContext.h"

namespace korvane::script
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.script.IScriptContext", IScriptContext, Object)

}
