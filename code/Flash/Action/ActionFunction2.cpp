/*
 * Runs functions that declare their own register count, preload flags and parameters. Both ways of
 * calling lead to run, which builds the frame, has prepare fill it, executes the body and rewinds
 * the pool. prepare places the preloads first and binds the arguments afterwards, so a parameter
 * that names a preloaded register replaces its value.
 */
#include "Flash/Action/ActionFunction2.h"

#include "Core/Log/Log.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionDictionary.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/ActionFunction1.h"
#include "Flash/Action/ActionSuper.h"
#include "Flash/Action/IActionVM.h"
#include "Flash/Action/ScriptFunctionCall.h"
#include "Flash/Action/Classes/Array.h"
#include "Flash/FlashCharacterInstance.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.ActionFunction2", ActionFunction2, ActionFunction)

ActionFunction2::ActionFunction2(ActionDictionary* dictionary, const std::wstring& name, const uint8_t* code, uint32_t codeSize,
	uint16_t registerCount, uint16_t flags, std::vector<Parameter> parameters, Object* codeOwner)
:	ActionFunction(name)
,	m_codeOwner(codeOwner)
,	m_code(code)
,	m_codeSize(codeSize)
,	m_registerCount(registerCount)
,	m_flags(flags)
,	m_parameters(std::move(parameters))
,	m_dictionary(dictionary)
{
	// Made all the same: the action that defines it asked first (ActionContext::admitHeldText).
	holdText(namesLength(getName(), m_parameters), true);
	// Reads the member, since the constructor's own parameter list was moved from above.
	m_charge = ActionContext::chargeMemory(bytesFor(m_parameters));
	inheritFunctionPrototype(this);
}

uint64_t ActionFunction2::bytesFor(const std::vector<Parameter>& parameters)
{
	// Capacity rather than size, as the spare records are allocated too: 3 parameters in room for
	// 4 count as 4.
	return sizeof(ActionFunction2) - sizeof(ActionObject) + parameters.capacity() * sizeof(Parameter);
}

uint64_t ActionFunction2::namesLength(const std::wstring& name, const std::vector<Parameter>& parameters)
{
	uint64_t units = name.size();
	for (const Parameter& parameter : parameters)
		units += parameter.name.size();
	return units;
}

ActionFunction2::~ActionFunction2()
{
	m_dictionary = nullptr;
	m_parameters.clear();
}

ActionValue ActionFunction2::call(ActionFrame* callerFrame, ActionObject* self)
{
	return callScriptFunction(this, callerFrame, self);
}

ActionValue ActionFunction2::callWithArguments(ActionContext* context, ActionObject* self, const ActionValueArray& args)
{
	return context ? run(context, context->getPool().getOffset(), self, args) : ActionValue();
}

ActionValue ActionFunction2::run(ActionContext* context, int32_t poolOffset, ActionObject* self, const ActionValueArray& args)
{
	ActionValue result;
	{
		// The frame must end before the rewind below, as its registers and stack are pool values.
		ActionFrame frame(context, self, m_code, m_codeSize, m_registerCount, m_dictionary, this, m_codeOwner);
		result = runScriptBody(context, frame, [&](ActionFrame& f) { prepare(f, self, args); });
	}
	context->getPool().setOffset(poolOffset);
	return result;
}

// Preloads take consecutive registers in the fixed order this, arguments, super, root, parent,
// global, and an unset flag takes no number. With only PreloadThis and PreloadRoot set, self goes
// to register 1 and _root to register 2.
void ActionFunction2::prepare(ActionFrame& frame, ActionObject* self, const ActionValueArray& args) const
{
	// Registers past the frame's count are not written (setRegister ignores them); the register number wraps at 8 bits.
	uint8_t r = 1;

	if (m_flags & PreloadThis)
		frame.setRegister(r++, ActionValue(self));

	// Skipped only when the variable is suppressed and no register asks for it. When both are
	// wanted, register and variable refer to the same array.
	if ((m_flags & PreloadArguments) || !(m_flags & SuppressArguments))
	{
		Ref<Array> arguments(new Array());
		for (uint32_t i = 0; i < args.size(); ++i)
			arguments->push(args[i]);
		if (m_flags & PreloadArguments)
			frame.setRegister(r++, ActionValue(arguments));
		if (!(m_flags & SuppressArguments))
			frame.setVariable(L"arguments", ActionValue(arguments));
	}

	if ((m_flags & PreloadSuper) || !(m_flags & SuppressSuper))
	{
		Ref<ActionSuper> super(new ActionSuper(self));
		if (m_flags & PreloadSuper)
			frame.setRegister(r++, ActionValue(super));
		if (!(m_flags & SuppressSuper))
			frame.setVariable(L"super", ActionValue(super));
	}

	ActionObject* global = frame.getContext()->getGlobal();
	if (m_flags & PreloadRoot)
	{
		ActionValue root;
		if (global)
			global->getMember(L"_root", root);
		// The number advances whether or not _root was found, so the later preloads keep their
		// places.
		frame.setRegister(r++, root);
	}

	if (m_flags & PreloadParent)
	{
		// A self that is no character instance, or has no parent, still uses up its register,
		// which then gets a null value.
		const FlashCharacterInstance* instance = checkedCast<FlashCharacterInstance>(static_cast<Object*>(self));
		FlashCharacterInstance* parent = instance ? instance->getParent() : nullptr;
		frame.setRegister(r++, parent ? ActionValue(parent) : ActionValue(nullptr));
	}

	if (m_flags & PreloadGlobal)
		frame.setRegister(r, ActionValue(global));

	// Runs over the arguments, not the parameters: with 3 parameters and 1 argument, the last two
	// are not bound at all.
	for (uint32_t i = 0; i < args.size(); ++i)
	{
		if (i >= m_parameters.size())
		{
			// Continues with the same i, so with 2 parameters and 4 arguments, arguments 2 and 3
			// go to the operand stack, the last on top.
			for (; i < args.size(); ++i)
				frame.getStack().push(args[i]);
			break;
		}
		const Parameter& parameter = m_parameters[i];
		if (parameter.reg != 0)
			frame.setRegister(parameter.reg, args[i]);
		else
			frame.setVariable(parameter.name, args[i]);
	}
}

}
