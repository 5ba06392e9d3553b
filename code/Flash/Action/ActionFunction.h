#pragma once

#include <string>
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/ActionValueArray.h"

namespace korvane::flash
{

class ActionContext;
class ActionFrame;

/*! Anything a script can call. call takes the argument count and the arguments from the caller
 * frame's operand stack (pushed last argument first, then the count); callWithArguments takes
 * an explicit list.
 */
class ActionFunction : public ActionObject
{
	KORVANE_RTTI_CLASS;

public:
	explicit ActionFunction(const std::wstring& name);

	virtual ActionValue call(ActionFrame* callerFrame, ActionObject* self) = 0;

	virtual ActionValue callWithArguments(ActionContext* context, ActionObject* self, const ActionValueArray& args) = 0;

	//! "function (" name ")".
	std::wstring toString() const override;

	const std::wstring& getName() const { return m_name; }

	/*! Pops the argument count and that many arguments from the caller's stack into pool values
	 * (the first popped becomes argument 0). The count is clamped to the values the stack holds.
	 * False when the pool is exhausted: the arguments are dropped all the same.
	 */
	static bool popArguments(ActionFrame* callerFrame, ActionValueArray& outArgs);

protected:
	/*! For builtins: the text a call hands back (a string, or a boxed string's text) was made for it,
	 * a copy, a case change or a formatted text, and is charged as work of the running script
	 * (chargeRunningScript), as many units as it is long. False once the work is refused.
	 */
	static bool chargeResult(const ActionValue& result);

private:
	std::wstring m_name;
};

}
