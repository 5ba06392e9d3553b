/*
 * Routes both ways of calling a class, from a caller's frame or with ready arguments, into the
 * derived class's construct, and charges the result before returning it. The self object is
 * ignored.
 */
#include "Flash/Action/ActionClass.h"

#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/IActionVM.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.ActionClass", ActionClass, ActionFunction)

ActionClass::ActionClass(const std::wstring& className) : ActionFunction(className)
{
}

ActionValue ActionClass::call(ActionFrame* callerFrame, ActionObject* /*self*/)
{
	ActionValueArray args;
	// When the arguments cannot be taken, nothing is constructed or charged as a result.
	if (!popArguments(callerFrame, args))
		return ActionValue();
	const ActionValue result = construct(callerFrame ? callerFrame->getContext() : nullptr, args);
	chargeResult(result);
	return result;
}

ActionValue ActionClass::callWithArguments(ActionContext* context, ActionObject* /*self*/, const ActionValueArray& args)
{
	// A class called back by a builtin is charged like any native call.
	if (!chargeRunningScript(1))
		return ActionValue();
	const ActionValue result = construct(context, args);
	chargeResult(result);
	return result;
}

}
