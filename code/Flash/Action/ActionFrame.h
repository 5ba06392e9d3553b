#pragma once

#include <cstdint>
#include <map>
#include <string>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/Action/ActionValueStack.h"

namespace korvane::flash
{

class ActionContext;
class ActionDictionary;
class ActionFunction;
class ActionObject;

/*! One activation of code: the block, "this", the operand stack and registers (slices of the
 * context's value pool), local variables, the constant pool in effect and the function whose
 * body runs. An automatic object of whoever runs the code.
 *
 * The code owner is the object that keeps the bytes alive (the movie's action block). Functions
 * and constant pools that the code defines point into the bytes and hold the owner, so they stay
 * valid wherever a script keeps them; without an owner the caller keeps the bytes alive.
 *
 * When the pool cannot give the registers and the stack, the frame is not valid: it has no
 * registers and no stack room, and its code must not run.
 */
class ActionFrame : public Object
{
	KORVANE_RTTI_CLASS;

public:
	ActionFrame(ActionContext* context, ActionObject* self, const uint8_t* code, uint32_t codeSize,
		uint16_t registerCount, ActionDictionary* dictionary, ActionFunction* callee, Object* codeOwner = nullptr);

	~ActionFrame() override;

	ActionContext* getContext() const { return m_context; }
	ActionObject* getSelf() const { return m_self; }
	const uint8_t* getCode() const { return m_code; }
	uint32_t getCodeSize() const { return m_codeSize; }
	Object* getCodeOwner() const { return m_codeOwner; }
	ActionDictionary* getDictionary() const { return m_dictionary; }
	ActionFunction* getCallee() const { return m_callee; }
	ActionValueStack& getStack() { return m_stack; }
	uint16_t getRegisterCount() const { return m_registerCount; }

	bool isValid() const { return m_valid; }

	//! Undefined for an index at or beyond the register count.
	ActionValue getRegister(uint16_t index) const;

	//! Ignored for an index at or beyond the register count.
	void setRegister(uint16_t index, const ActionValue& value);

	//! False, leaving outValue alone, when there is no such variable.
	bool getVariable(const std::wstring& name, ActionValue& outValue) const;

	void setVariable(const std::wstring& name, const ActionValue& value);

	bool hasVariable(const std::wstring& name) const;

	void setDictionary(ActionDictionary* dictionary);

private:
	Ref<ActionContext> m_context;
	Ref<ActionObject> m_self;
	Ref<Object> m_codeOwner;
	const uint8_t* m_code;
	uint32_t m_codeSize;
	ActionValue* m_registers = nullptr;
	uint16_t m_registerCount = 0;
	std::map<std::wstring, ActionValue> m_variables;
	Ref<ActionDictionary> m_dictionary;
	Ref<ActionFunction> m_callee;
	ActionValueStack m_stack;
	bool m_valid = true;
};

}
