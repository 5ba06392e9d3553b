#pragma once

#include <cstdint>

#include "Core/Log/ILogSink.h"

namespace korvane
{

/*! Console target of the info (level 0), warning (1) and error (2) streams. Info and warning
 * lines go to standard output, the warning ones behind "(WARN) "; error lines go to standard
 * error behind "(ERROR) ". Each line, as UTF-8, also goes without prefix to the debugger output.
 */
class ConsoleLogSink : public ILogSink
{
public:
	constexpr explicit ConsoleLogSink(int32_t level) : m_level(level) {}

	void log(const std::wstring& line) override;

private:
	int32_t m_level;
};

}
