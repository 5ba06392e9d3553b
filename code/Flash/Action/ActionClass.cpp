#include "Flash/Action/ActionClass.h"

#include "Flash/Action/ActionFrame.h"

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
	return construct(context, args);
}

}
