#pragma once

#include <string>
#include "Flash/Action/ActionFunctionNative.h"
#include "Flash/Action/NativeMethodBinder.h"

namespace korvane::flash
{

/*! The body of a member that exists without behaviour: it ignores its arguments and "this",
 * writes its warning line (when it has one) and answers a fixed value. The value is never a
 * text, so the process-wide prototypes that hold these bodies share no text between movies.
 */
class FixedResultMethod : public NativeMethodBinder
{
public:
	FixedResultMethod(const std::wstring& warning, const ActionValue& result);

	void call(CallArgs& callArgs) override;

	//! A native function of such a body; an empty warning writes nothing.
	static Ref<ActionFunctionNative> create(const std::wstring& warning, const ActionValue& result = ActionValue());

	//! One that warns "<className>.<member> not implemented".
	static Ref<ActionFunctionNative> notImplemented(const wchar_t* className, const wchar_t* member, const ActionValue& result = ActionValue());

private:
	std::wstring m_warning;
	ActionValue m_result;
};

}
