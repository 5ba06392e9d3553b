#pragma once

#include <string>
#include "MoviePlayerSupport.h"

// What the tests of a movie frame's time on the thread's own clock share.

namespace korvane::flash::test
{

//! The line of a script stopped at its frame's time.
inline const std::wstring c_timeStop = L"Script stopped; more than 100 ms of actions in one execution";

//! Processor seconds a frame may take, and a teardown: the limits and a margin (wider where sanitizers slow everything down).
#if defined(__SANITIZE_THREAD__)
inline constexpr double c_frameBound = 1.2;
inline constexpr double c_destroyBound = 6.0;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr double c_frameBound = 0.6;
inline constexpr double c_destroyBound = 2.0;
#else
inline constexpr double c_frameBound = 0.15;
inline constexpr double c_destroyBound = 0.25;
#endif

//! Pushes the variable's value.
inline Asm& var(Asm& a, const char* name)
{
	return a.push({ Asm::str(name) }).op(op::GetVariable);
}

}
