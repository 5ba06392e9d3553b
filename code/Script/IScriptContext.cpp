/*
 * Supplies the defaults for contexts that have no limits and write no lines.
 */
#include "Script/IScriptContext.h"

namespace korvane::script
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.script.IScriptContext", IScriptContext, Object)

bool IScriptContext::shareStopCount(const std::shared_ptr<ScriptStopScope::Count>&)
{
	// False would mean the script is already switched off.
	return true;
}

void IScriptContext::nameScript(const std::wstring&, const Guid&)
{
}

bool IScriptContext::wasRefused() const
{
	return false;
}

}
