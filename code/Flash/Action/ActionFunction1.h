#pragma once

#include <cstdint>
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/MemoryCharge.h"

namespace korvane::flash
{

class ActionDictionary;

/*! A function of the DefineFunction action. It keeps no parameter names: its frame (4 registers)
 * receives the arguments on its operand stack, the last one on top. Its name counts against the
 * bound of text of the movie that made it while it lives, and its record beyond an object's against
 * that movie's memory (bytesBeyondObject); its body stays in the defining block, and the constant pool it
 * keeps counts on its own (ActionDictionary).
 */
class ActionFunction1 : public ActionFunction
{
	KORVANE_RTTI_CLASS;

public:
	//! The body is codeSize bytes at code, inside the defining block, which codeOwner (when given) keeps alive.
	ActionFunction1(ActionDictionary* dictionary, const std::wstring& name, const uint8_t* code, uint32_t codeSize,
		Object* codeOwner = nullptr);

	~ActionFunction1() override;

	//! Bytes a function counts against the memory of its movie besides what an object counts.
	static uint64_t bytesBeyondObject();

	ActionValue call(ActionFrame* callerFrame, ActionObject* self) override;

	ActionValue callWithArguments(ActionContext* context, ActionObject* self, const ActionValueArray& args) override;

private:
	template <typename Function>
	friend ActionValue callScriptFunction(Function* function, ActionFrame* callerFrame, ActionObject* self);

	// Runs the body over the arguments and gives the pool back down to poolOffset.
	ActionValue run(ActionContext* context, int32_t poolOffset, ActionObject* self, const ActionValueArray& args);

	Ref<Object> m_codeOwner;
	const uint8_t* m_code;
	uint32_t m_codeSize;
	Ref<ActionDictionary> m_dictionary;
	MemoryCharge m_charge;
};

//! The Function class's "prototype" as a script function's "__proto__", so it inherits "call".
void inheritFunctionPrototype(ActionObject* function);

}
