#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/MemoryCharge.h"

namespace korvane::flash
{

class ActionDictionary;

/*! A function of the DefineFunction2 action: its frames have the declared number of registers,
 * which the preload flags fill from register 1 on; parameters go to registers or, with register
 * 0, to local variables. "this" is always a local variable, whatever the flags say.
 *
 * Its name and its parameters' names are copies of the defining block's text that each function
 * keeps: they count against the bound of text of the movie that made it while it lives, and its
 * parameter records and its own record beyond an object's against that movie's memory (bytesFor).
 * Its body stays in the defining block; the constant pool it keeps counts on its own (ActionDictionary).
 */
class ActionFunction2 : public ActionFunction
{
	KORVANE_RTTI_CLASS;

public:
	enum Flags : uint16_t
	{
		PreloadThis = 1 << 0,
		SuppressThis = 1 << 1,
		PreloadArguments = 1 << 2,
		SuppressArguments = 1 << 3,
		PreloadSuper = 1 << 4,
		SuppressSuper = 1 << 5,
		PreloadRoot = 1 << 6,
		PreloadParent = 1 << 7,
		PreloadGlobal = 1 << 8
	};

	struct Parameter
	{
		std::wstring name;
		uint8_t reg = 0;
	};

	//! The body is codeSize bytes at code, inside the defining block, which codeOwner (when given) keeps alive.
	ActionFunction2(ActionDictionary* dictionary, const std::wstring& name, const uint8_t* code, uint32_t codeSize,
		uint16_t registerCount, uint16_t flags, std::vector<Parameter> parameters, Object* codeOwner = nullptr);

	~ActionFunction2() override;

	ActionValue call(ActionFrame* callerFrame, ActionObject* self) override;

	ActionValue callWithArguments(ActionContext* context, ActionObject* self, const ActionValueArray& args) override;

	//! Code units of a name and of the parameters' names: what a function made of them holds.
	static uint64_t namesLength(const std::wstring& name, const std::vector<Parameter>& parameters);

	//! Bytes a function with these parameters counts against the memory of its movie besides its names and what an object counts.
	static uint64_t bytesFor(const std::vector<Parameter>& parameters);

	uint16_t getRegisterCount() const { return m_registerCount; }
	uint16_t getFlags() const { return m_flags; }
	const std::vector<Parameter>& getParameters() const { return m_parameters; }

private:
	template <typename Function>
	friend ActionValue callScriptFunction(Function* function, ActionFrame* callerFrame, ActionObject* self);

	ActionValue run(ActionContext* context, int32_t poolOffset, ActionObject* self, const ActionValueArray& args);

	// Preloads and parameter bindings of a new frame.
	void prepare(ActionFrame& frame, ActionObject* self, const ActionValueArray& args) const;

	Ref<Object> m_codeOwner;
	const uint8_t* m_code;
	uint32_t m_codeSize;
	uint16_t m_registerCount;
	uint16_t m_flags;
	std::vector<Parameter> m_parameters;
	Ref<ActionDictionary> m_dictionary;
	MemoryCharge m_charge;
};

}
