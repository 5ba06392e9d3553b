/*
 * Gives script functions their "call" method, which runs a function with a self chosen by the
 * caller. Function_call builds a frame for the function, lays the arguments on its stack and
 * returns what the function returns.
 */
#include "Flash/Action/Classes/AsFunction.h"

#include <algorithm>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsFunction", AsFunction, ActionClass)

Ref<AsFunction> AsFunction::getInstance()
{
	return getSingleInstance<AsFunction>();
}

AsFunction::AsFunction() : ActionClass(L"Function")
{
}

void AsFunction::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	prototype->setMember(L"call", ActionValue(createNativeMethod(this, &AsFunction::Function_call)));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsFunction::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue();
}

void AsFunction::Function_call(CallArgs& ca)
{
	// The first argument is the object to use as self, so at least one is needed; this also keeps
	// the subtraction for the count below from wrapping.
	if (ca.args.size() == 0)
	{
		scriptError(ca.context, L"Function.call, incorrect number of arguments");
		return;
	}
	ActionFunction* function = checkedCast<ActionFunction>(static_cast<Object*>(ca.self));
	if (!function)
		return;

	const Ref<ActionObject> self = ca.args[0].asObject();
	ActionFrame frame(ca.context, function, nullptr, 0, 0, nullptr, function);
	if (!frame.isValid())
		return;

	// Arguments go on the stack last first, then their count, as the interpreter passes them;
	// the stack holds 32 values, so at most 31 arguments travel.
	ActionValueStack& stack = frame.getStack();
	const uint32_t count = std::min<uint32_t>(ca.args.size() - 1, ActionValueStack::c_capacity - 1);
	// Stops at 1 because argument 0 is self. For f.call(o, a, b) the stack receives b, a, then 2,
	// so the function pops the count first, then a, then b.
	for (uint32_t i = count; i >= 1; --i)
		stack.push(ca.args[i]);
	stack.push(ActionValue(float(count)));
	ca.ret = function->call(&frame, self);
}

}
