#pragma once

#include <string_view>

namespace korvane::core
{

/*! The debugger output: text is written, as UTF-8, to standard error when a debugger is
 * attached to the process or the environment variable KORVANE_DEBUG_OUTPUT is "1";
 * otherwise it is dropped.
 */
void writeDebugOutput(std::wstring_view text);

bool isDebugOutputEnabled();

//! True when a debugger (any tracer) is attached to the process now.
bool isDebuggerAttached();

}
