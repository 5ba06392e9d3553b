#pragma once

#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/NativeMethodBinder.h"

namespace korvane::flash
{

/*! A function whose body is a native method, reached through its binder. Named "<native>"; it
 * inherits the Function prototype (and with it "call") once that class exists.
 */
class ActionFunctionNative : public ActionFunction
{
	KORVANE_RTTI_CLASS;

public:
	explicit ActionFunctionNative(NativeMethodBinder* binder);

	~ActionFunctionNative() override;

	ActionValue call(ActionFrame* callerFrame, ActionObject* self) override;

	ActionValue callWithArguments(ActionContext* context, ActionObject* self, const ActionValueArray& args) override;

private:
	Ref<NativeMethodBinder> m_binder;
};

}
