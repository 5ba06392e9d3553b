#pragma once

#include <string>

namespace korvane
{

/*! Receives finished log lines, without their line end, on the thread that finished them.
 * Sinks are not owned by the streams that call them; the default ones are static objects that
 * are never torn down, so lines written while the process exits still find them.
 */
class ILogSink
{
public:
	virtual void log(const std::wstring& line) = 0;

protected:
	~ILogSink() = default;
};

}
