/*
 * Holds what callable objects share: moving arguments from a caller's operand stack into the value
 * pool, and charging a returned text to the running script. The argument list points at pool
 * values, so it is usable only until the pool is rewound below them.
 */
#include "Flash/Action/ActionFunction.h"

#include <algorithm>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/IActionVM.h"
#include "Flash/Action/Classes/String.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.ActionFunction", ActionFunction, ActionObject)

ActionFunction::ActionFunction(const std::wstring& name) : m_name(name)
{
}

std::wstring ActionFunction::toString() const
{
	return L"function (" + m_name + L")";
}

bool ActionFunction::chargeResult(const ActionValue& result)
{
	uint64_t length = 0;
	if (result.isString())
		length = result.getStringLength();
	else if (const String* boxed = result.isObject() ? checkedCast<String>(static_cast<Object*>(result.getObject())) : nullptr)
		length = boxed->get().size();
	// Length 0 covers both empty texts and results that are no text; neither is charged.
	return length == 0 || chargeRunningScript(length);
}

bool ActionFunction::popArguments(ActionFrame* callerFrame, ActionValueArray& outArgs)
{
	outArgs = ActionValueArray();
	if (!callerFrame)
		return true;

	ActionValueStack& stack = callerFrame->getStack();
	int32_t count = 0;
	if (stack.getCount() > 0)
	{
		count = truncateToInt32(stack.pop().asNumber());
		// Clamped after the count itself was popped: with 2 values left, a count of 5 becomes 2
		// and -1 becomes 0.
		count = std::clamp(count, 0, stack.getCount());
	}

	ActionContext* context = callerFrame->getContext();
	ActionValue* values = context ? context->getPool().alloc(count) : nullptr;
	if (!values)
	{
		for (int32_t i = 0; i < count; ++i)
			stack.pop();
		return false;
	}
	for (int32_t i = 0; i < count; ++i)
		values[i] = stack.pop();
	outArgs = ActionValueArray(values, uint32_t(count));
	return true;
}

}
