/*
 * Sets up and tears down the activation a block of code runs in. Registers and operand stack are
 * taken from the context's value pool during construction, while named variables live in a map of
 * the frame itself. Whoever makes the frame rewinds the pool after it is gone, as
 * ActionFunction1::run does.
 */
#include "Flash/Action/ActionFrame.h"

#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionDictionary.h"
#include "Flash/Action/ActionFunction.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.ActionFrame", ActionFrame, Object)

namespace
{

ActionValue* allocFrom(ActionContext* context, int32_t count)
{
	return context ? context->getPool().alloc(count) : nullptr;
}

}

// The initialisers rely on the declaration order of the members: m_registerCount and m_stack both
// test m_registers, so it must be declared before them.
ActionFrame::ActionFrame(ActionContext* context, ActionObject* self, const uint8_t* code, uint32_t codeSize,
	uint16_t registerCount, ActionDictionary* dictionary, ActionFunction* callee, Object* codeOwner)
:	m_context(context)
,	m_self(self)
,	m_codeOwner(codeOwner)
,	m_code(code)
,	m_codeSize(codeSize)
,	m_registers(allocFrom(context, registerCount))
,	m_registerCount(m_registers ? registerCount : 0)
,	m_dictionary(dictionary)
,	m_callee(callee)
,	m_stack(m_registers ? allocFrom(context, ActionValueStack::c_capacity) : nullptr)
{
	m_valid = m_registers != nullptr && m_stack.hasRoom();
	m_variables[L"this"] = ActionValue(self);
}

ActionFrame::~ActionFrame()
{
	// Release order: callee, dictionary, variables, self, context.
	m_callee = nullptr;
	m_dictionary = nullptr;
	m_variables.clear();
	m_self = nullptr;
	m_context = nullptr;
	m_codeOwner = nullptr;
}

ActionValue ActionFrame::getRegister(uint16_t index) const
{
	// The count is 0 when the pool refused the registers, so this test also keeps a null
	// m_registers from being read.
	return index < m_registerCount ? m_registers[index] : ActionValue();
}

void ActionFrame::setRegister(uint16_t index, const ActionValue& value)
{
	if (index < m_registerCount)
		m_registers[index] = value;
}

bool ActionFrame::getVariable(const std::wstring& name, ActionValue& outValue) const
{
	auto it = m_variables.find(name);
	if (it == m_variables.end())
		return false;
	outValue = it->second;
	return true;
}

void ActionFrame::setVariable(const std::wstring& name, const ActionValue& value)
{
	// Replaces an existing value, "this" included, which the constructor stores as an ordinary
	// entry.
	m_variables[name] = value;
}

bool ActionFrame::hasVariable(const std::wstring& name) const
{
	return m_variables.find(name) != m_variables.end();
}

void ActionFrame::setDictionary(ActionDictionary* dictionary)
{
	m_dictionary = dictionary;
}

}
