#pragma once

#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/IActionVM.h"

namespace korvane::flash
{

/*! Runs a script function's body in its new frame: prepare(frame) first sets up the frame
 * (arguments, registers, variables). The result is the top value the body leaves, or undefined.
 * The caller gives the pool back to its offset once the frame is gone.
 */
template <typename Prepare>
ActionValue runScriptBody(ActionContext* context, ActionFrame& frame, Prepare prepare)
{
	ActionValue result;
	// The preloads and bindings allocate outside any execution: a failure stops the script there too.
	if (frame.isValid() && runWithinMemory(context, [&] { prepare(frame); }) && context->getVM())
		context->getVM()->execute(&frame);
	if (!frame.getStack().empty())
		result = frame.getStack().top(0);
	return result;
}

//! call: the arguments come from the caller's stack; function.run(context, poolOffset, self, args) does the rest.
template <typename Function>
ActionValue callScriptFunction(Function* function, ActionFrame* callerFrame, ActionObject* self)
{
	ActionContext* context = callerFrame ? callerFrame->getContext() : nullptr;
	if (!context)
		return ActionValue();
	const int32_t offset = context->getPool().getOffset();
	ActionValueArray args;
	ActionFunction::popArguments(callerFrame, args);
	return function->run(context, offset, self, args);
}

}
