/*
 * Runs functions whose body is a slice of the defining block. Both ways of calling lead to run:
 * call goes through callScriptFunction, callWithArguments passes the pool's current offset
 * directly. run builds a frame, has the arguments pushed on its stack, executes the body and then
 * rewinds the pool.
 */
#include "Flash/Action/ActionFunction1.h"

#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionDictionary.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/IActionVM.h"
#include "Flash/Action/ScriptFunctionCall.h"
#include "Flash/Action/Classes/AsFunction.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.ActionFunction1", ActionFunction1, ActionFunction)

void inheritFunctionPrototype(ActionObject* function)
{
	// When the Function class has no prototype of its own yet, the function is left without a
	// "__proto__".
	ActionValue prototype;
	if (AsFunction::getInstance()->getLocalMember(L"prototype", prototype))
		function->setMember(L"__proto__", prototype);
}

ActionFunction1::ActionFunction1(ActionDictionary* dictionary, const std::wstring& name, const uint8_t* code, uint32_t codeSize,
	Object* codeOwner)
:	ActionFunction(name)
,	m_codeOwner(codeOwner)
,	m_code(code)
,	m_codeSize(codeSize)
,	m_dictionary(dictionary)
{
	// Made all the same: the action that defines it asked first (ActionContext::admitHeldText).
	holdText(getName().size(), true);
	m_charge = ActionContext::chargeMemory(bytesBeyondObject());
	inheritFunctionPrototype(this);
}

uint64_t ActionFunction1::bytesBeyondObject()
{
	return sizeof(ActionFunction1) - sizeof(ActionObject);
}

ActionFunction1::~ActionFunction1()
{
	m_dictionary = nullptr;
}

ActionValue ActionFunction1::call(ActionFrame* callerFrame, ActionObject* self)
{
	return callScriptFunction(this, callerFrame, self);
}

ActionValue ActionFunction1::callWithArguments(ActionContext* context, ActionObject* self, const ActionValueArray& args)
{
	// The offset is read before the frame takes its values, so rewinding to it gives back what the
	// call took.
	return context ? run(context, context->getPool().getOffset(), self, args) : ActionValue();
}

ActionValue ActionFunction1::run(ActionContext* context, int32_t poolOffset, ActionObject* self, const ActionValueArray& args)
{
	ActionValue result;
	{
		// The inner block ends the frame before the rewind below, because its registers and stack
		// lie in the pool; result is declared outside to outlast it.
		ActionFrame frame(context, self, m_code, m_codeSize, 4, m_dictionary, this, m_codeOwner);
		result = runScriptBody(context, frame, [&](ActionFrame& f)
		{
			for (uint32_t i = 0; i < args.size(); ++i)
				f.getStack().push(args[i]);
		});
	}
	context->getPool().setOffset(poolOffset);
	return result;
}

}
