#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include "Core/Guid.h"
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Script/Any.h"
#include "Script/ScriptStopScope.h"

namespace korvane::script
{

class IErrorCallback;

/*! One running script: an interpreter state with its globals. Script failures write a line and
 * give void; they never reach the caller as anything else. Used on one thread at a time.
 */
class IScriptContext : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual void setGlobal(const std::wstring& name, const Any& value) = 0;

	virtual Any getGlobal(const std::wstring& name) = 0;

	/*! Loads the text and, unless compile-only, runs it. False when it does not load; load errors
	 * go to the callback when one is given, else to the log.
	 */
	virtual bool executeScript(const std::wstring& script, bool compileOnly, IErrorCallback* errorCallback) = 0;

	//! True when a global of that name is set, whatever it holds.
	virtual bool haveFunction(const std::wstring& name) = 0;

	//! Calls a global function; its first result.
	virtual Any executeFunction(const std::wstring& name, uint32_t argc, const Any* argv) = 0;

	//! Calls a global function with self before the arguments; its first result.
	virtual Any executeMethod(Object* self, const std::wstring& name, uint32_t argc, const Any* argv) = 0;

	/*! Counts the calls its limits stop in `stops`, which every context made from the same script
	 * shares (ScriptStopScope), instead of alone; false when that script is switched off already, and
	 * the context then runs nothing. A context without limits ignores it.
	 */
	virtual bool shareStopCount(const std::shared_ptr<ScriptStopScope::Count>& stops);

	/*! Names the script in the lines about it: the stored script it was made from. The contexts made
	 * from one stored script are judged together when a frame's script time is spent (FrameBudget).
	 * A context that is not named goes by the start of its text. A context without lines ignores it.
	 */
	virtual void nameScript(const std::wstring& name, const Guid& stored);

	/*! Whether the last call from native code was refused by the frame's script time (FrameBudget):
	 * it ran nothing, changed nothing, and may be made again in a later frame.
	 */
	virtual bool wasRefused() const;
};

}
