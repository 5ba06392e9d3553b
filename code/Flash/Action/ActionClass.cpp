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
	if (!popArguments(callerFrame, args))
		return ActionValue();
	return construct(callerFrame ? callerFrame->getContext() : nullptr, args);
}

ActionValue ActionClass::callWithArguments(ActionContext* context, ActionObject* /*self*/, const ActionValueArray& args)
{
	// A class called back by a builtin is charged like any native call.
	if (!chargeRunningScript(1))
		return ActionValue();
	return construct(context, args);
}

}
