#pragma once

#include <string>
#include "MoviePlayerSupport.h"

// What the tests of a movie frame's time on the thread's own clock share.

namespace korvane::flash::test
{

//! The line of a script stopped at its frame's time.
inline const std::wstring c_timeStop = L"Script stopped; more than 100 ms of actions in one execution";

//! The line of a script stopped at its budget of actions, which a fast machine may reach before the time.
inline const std::wstring c_actionStop = L"Script stopped; more than 20000000 actions in one execution";

//! Whether the line stops a frame that ran out of time, or of actions where a fast machine gets through them first.
inline bool stoppedByTimeOrActions(const std::wstring& line)
{
	return line == c_timeStop || line == c_actionStop;
}

/*! Processor seconds a frame may take, and a teardown: a margin over their limits for the rest of
 * their work, which in a process of its own includes the page faults of its first long texts, several
 * times slower on a loaded machine. Asserted outside sanitizer builds (withinBound).
 */
inline constexpr double c_frameBound = 0.5;
inline constexpr double c_destroyBound = 0.75;

//! Pushes the variable's value.
inline Asm& var(Asm& a, const char* name)
{
	return a.push({ Asm::str(name) }).op(op::GetVariable);
}

}
