#pragma once

#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

//! The script class "Function"; its prototype, with "call", is inherited by every function.
class AsFunction : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsFunction> getInstance();

	//! Undefined: with new, the object the interpreter made is the result.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsFunction();

	void Function_call(CallArgs& ca);
};

}
