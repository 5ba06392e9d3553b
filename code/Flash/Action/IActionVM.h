#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Timer/StepCountdown.h"

namespace korvane::flash
{

class ActionContext;
class ActionFrame;

/*! The interpreter: runs one frame's code to its end. Re-entrant.
 *
 * Besides the actions it runs, an interpreter may bound the work a script does in other ways:
 * text it builds and elements it moves are charged to the execution in progress, native code
 * looks at its time limit, and the player opens one budget per movie frame that every execution
 * of that frame shares. The defaults bound nothing.
 */
class IActionVM : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual void execute(ActionFrame* frame) = 0;

	/*! Every execution until endBudget shares one budget, instead of each outermost one having its
	 * own. The context writes the budget's warnings where no execution runs (a native the player
	 * calls between the frame's scripts); it may be null.
	 */
	virtual void beginBudget(ActionContext* context);

	virtual void endBudget();

	/*! Charges work of the given size (code units copied, elements moved) to the execution in
	 * progress. False when the work is refused: the script has been stopped, and the caller gives
	 * its failure value without doing the work.
	 */
	virtual bool chargeWork(uint64_t units);

	//! A text of that many code units may be built: it is within the length limit and its work is charged.
	virtual bool admitText(uint64_t length);

	/*! Looks at the time limit of the execution in progress: false once it has passed (the script
	 * is stopped then) or the script was stopped otherwise, and the caller gives up its work. Cheap
	 * enough to be asked on every step of a loop.
	 */
	virtual bool checkTime();

	/*! Stops the script of the execution or budget in progress with one warning line, "Script
	 * stopped; " and the reason, as at the interpreter's own limits: native code that refuses to hold
	 * more than a movie may asks for it.
	 */
	virtual void stopScript(const std::wstring& reason);

protected:
	//! Makes the interpreter the one whose script runs on this thread (chargeRunningScript); returns the one before.
	static IActionVM* enterRunning(IActionVM* vm);

	//! Gives the thread back to the interpreter enterRunning returned.
	static void leaveRunning(IActionVM* previous);
};

/*! Charges work that native code does for the script running on this thread (each element a
 * conversion to text visits, each builtin a builtin calls back) to the interpreter whose execution
 * or budget is open here, so that its limits stop work inside one native call too. True when no
 * script runs on this thread; false when the work is refused and the caller gives up.
 */
bool chargeRunningScript(uint64_t units);

/*! checkTime of the interpreter whose script runs on this thread; true when none does. Native
 * code asks it in its loops over texts, arrays and clips, and gives up once it is false: the
 * interpreter then stops at its next action.
 */
bool checkRunningScriptTime();

/*! stopScript of the interpreter whose script runs on this thread; where none does, the line is a
 * warning of the context (once per movie), or of the log where there is none.
 */
void stopRunningScript(ActionContext* context, const std::wstring& reason);

//! The running script stopped because memory could not be had; stopped all the same when its line cannot be had either.
void stopOutOfMemory(ActionContext* context) noexcept;

/*! Runs `work`, the body of an execution or of a native call, on the script's behalf. A failed
 * allocation inside it (the heap had no memory, or a container was asked for more than it may
 * hold) stops the running script with one line instead of leaving the interpreter, which would end
 * the process: false then. What the work had begun is unwound as by any exception.
 */
template <typename Work>
bool runWithinMemory(ActionContext* context, Work&& work)
{
	try
	{
		work();
		return true;
	}
	catch (const std::bad_alloc&)
	{
	}
	catch (const std::length_error&)
	{
	}
	stopOutOfMemory(context);
	return false;
}

//! Steps of a loop of cheap steps (code units, elements) between two looks at the running script's time.
constexpr uint64_t c_stepsBetweenLooks = 4096;

//! Counts the steps of such a loop in native code, and asks checkRunningScriptTime at every c_stepsBetweenLooks-th.
class NativeLoopSteps
{
public:
	//! Counts one step: false once a look finds the running script's time up, and the loop gives up.
	bool step() { return !m_steps.step() || checkRunningScriptTime(); }

private:
	StepCountdown m_steps{ int64_t(c_stepsBetweenLooks) };
};

}
