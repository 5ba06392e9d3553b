#pragma once

#include <cstdint>
#include <string>

namespace korvane::script
{

/*! The lines one script context writes to the info log, at most LinesPerSecond in a second: the
 * rest are counted and reported in one warning, when a line comes after the second is over or when
 * the context goes. Native methods that log for scripts call write(), which finds the context whose
 * script runs on this thread.
 */
class ScriptLog
{
public:
	static constexpr uint32_t LinesPerSecond = 100;

	ScriptLog() = default;

	~ScriptLog();

	ScriptLog(const ScriptLog&) = delete;

	ScriptLog& operator=(const ScriptLog&) = delete;

	//! Writes for the script running on this thread; outside any script the line goes out as it is.
	static void write(const std::wstring& text);

	//! Makes this the log of the script running on this thread; answers the one it replaces.
	ScriptLog* enter();

	static void leave(ScriptLog* previous);

private:
	int64_t m_secondStart = 0;
	uint32_t m_written = 0;
	uint32_t m_dropped = 0;

	void writeLine(const std::wstring& text);

	void reportDropped();
};

}
