#include "Flash/Action/ActionFunctionNative.h"

#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/IActionVM.h"
#include "Flash/Action/Classes/AsFunction.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.ActionFunctionNative", ActionFunctionNative, ActionFunction)

ActionFunctionNative::ActionFunctionNative(NativeMethodBinder* binder)
:	ActionFunction(L"<native>")
,	m_binder(binder)
{
	// While the Function class builds its own prototype it has none yet, so its "call" gets no "__proto__".
	ActionValue prototype;
	if (AsFunction::getInstance()->getLocalMember(L"prototype", prototype))
		setMember(L"__proto__", prototype);
}

ActionFunctionNative::~ActionFunctionNative()
{
	m_binder = nullptr;
}

ActionValue ActionFunctionNative::call(ActionFrame* callerFrame, ActionObject* self)
{
	ActionValueArray args;
	if (!popArguments(callerFrame, args))
		return ActionValue();
	return callWithArguments(callerFrame ? callerFrame->getContext() : nullptr, self, args);
}

ActionValue ActionFunctionNative::callWithArguments(ActionContext* context, ActionObject* self, const ActionValueArray& args)
{
	// Every call is work of the running script: builtins that call each other back (a sort's
	// comparison, an interval, a listener) run no action between two calls, yet stop with it.
	if (!chargeRunningScript(1))
		return ActionValue();
	CallArgs callArgs;
	callArgs.context = context;
	callArgs.self = self;
	callArgs.args = args;
	// The player calls some natives directly (a handler, an interval, a listener): a failed
	// allocation in one stops the script as it would inside an execution.
	if (m_binder && !runWithinMemory(context, [&] { m_binder->call(callArgs); }))
		return ActionValue();
	chargeResult(callArgs.ret);
	return callArgs.ret;
}

}
