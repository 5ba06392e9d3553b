#include "Flash/Action/ActionClass.h"

#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/IActionVM.h"
#include "Flash/Action/Classes/String.h"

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
	return constructPaced(callerFrame ? callerFrame->getContext() : nullptr, args);
}

ActionValue ActionClass::callWithArguments(ActionContext* context, ActionObject* /*self*/, const ActionValueArray& args)
{
	// A class called back by a builtin is charged like any native call.
	if (!chargeRunningScript(1))
		return ActionValue();
	return constructPaced(context, args);
}

ActionValue ActionClass::constructPaced(ActionContext* context, const ActionValueArray& args)
{
	const ActionValue made = construct(context, args);
	// A text it made (String of a long text) is work the script's time limit sees.
	paceRunningScript(textSizeOf(made));
	return made;
}

}
