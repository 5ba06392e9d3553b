/*
 * Builds native script functions that ignore their arguments, write a warning when they have one
 * and answer a stored value. notImplemented only composes the warning text; create wraps the body
 * in the function object that scripts call.
 */
#include "Flash/Action/Classes/FixedResultMethod.h"

#include "Flash/Action/ActionContext.h"

namespace korvane::flash
{

FixedResultMethod::FixedResultMethod(const std::wstring& warning, const ActionValue& result)
:	m_warning(warning)
,	m_result(result)
{
}

void FixedResultMethod::call(CallArgs& callArgs)
{
	if (!m_warning.empty())
		scriptWarning(callArgs.context, m_warning);
	callArgs.ret = m_result;
}

Ref<ActionFunctionNative> FixedResultMethod::create(const std::wstring& warning, const ActionValue& result)
{
	return Ref<ActionFunctionNative>(new ActionFunctionNative(new FixedResultMethod(warning, result)));
}

Ref<ActionFunctionNative> FixedResultMethod::notImplemented(const wchar_t* className, const wchar_t* member, const ActionValue& result)
{
	return create(std::wstring(className) + L"." + member + L" not implemented", result);
}

}
