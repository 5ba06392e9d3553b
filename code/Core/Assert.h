#pragma once

#include <cstdint>
#include <string_view>

// Checks report a failed condition through core::reportAssertion. The environment variable
// KORVANE_ASSERT decides what follows the report: "continue" (default), "abort" (exit code 3)
// or "break" (stop in an attached debugger, else continue).
//
//   KORVANE_ASSERT(pointer != nullptr);
//   KORVANE_ASSERT_M(count < capacity, L"Slot out of range");

namespace korvane::core
{

void reportAssertion(const char* expression, const char* file, int32_t line, std::wstring_view message);

// Writes one line to the error log (failed creations by type name and the like).
void writeErrorLine(std::wstring_view line);

// Writes one UTF-8 line straight to standard error, bypassing the log; for the layers the log
// itself stands on.
void writeStandardError(std::wstring_view line);

}

#define KORVANE_ASSERT_M(expression, message) \
	do { if (!(expression)) ::korvane::core::reportAssertion(#expression, __FILE__, __LINE__, message); } while (false)

#define KORVANE_ASSERT(expression) KORVANE_ASSERT_M(expression, L"")
