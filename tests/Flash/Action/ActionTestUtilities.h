#pragma once

#include <initializer_list>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/ActionGlobal.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/ActionValue.h"

namespace korvane::test
{

using namespace korvane::flash;

//! A script context with a fresh global object, no movie and no interpreter.
inline Ref<ActionContext> makeContext()
{
	return Ref<ActionContext>(new ActionContext(nullptr, nullptr, Ref<ActionGlobal>(new ActionGlobal())));
}

//! The member (looked up like the interpreter does, through getMember) as a function, or empty.
inline Ref<ActionFunction> memberFunction(ActionObject* object, const std::wstring& name)
{
	ActionValue value;
	if (!object || !object->getMember(name, value))
		return nullptr;
	return value.getFunction();
}

//! Calls the function with an explicit argument list, as native code does.
inline ActionValue callFunction(ActionContext* context, ActionFunction* function, ActionObject* self,
	std::vector<ActionValue> args = {})
{
	return function->callWithArguments(context, self, ActionValueArray(args.data(), uint32_t(args.size())));
}

//! Calls object.name(args...) through the member lookup; undefined (and a test failure) when there is no such function.
inline ActionValue callMethod(ActionContext* context, ActionObject* object, const std::wstring& name,
	std::vector<ActionValue> args = {})
{
	Ref<ActionFunction> function = memberFunction(object, name);
	if (!function)
	{
		ADD_FAILURE() << "no method";
		return ActionValue();
	}
	return callFunction(context, function, object, std::move(args));
}

inline ActionValue number(float value) { return ActionValue(value); }
inline ActionValue text(const wchar_t* value) { return ActionValue(value); }

}
