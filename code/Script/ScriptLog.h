#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include "Core/Log/LogStream.h"

namespace korvane::script
{

/*! What one script context writes: its print lines (standard output), every line logged on the
 * thread while its script runs (by native methods, the checks of their arguments or any engine code
 * they call) and the errors it causes (panics, failed loads, refused calls). Scripts decide how much that
 * is, so it is capped: a line longer than MaxLineLength characters keeps its start and its last
 * KeptEnd characters (where an error names its cause) around CutMarker, a context writes at most
 * LinesPerSecond lines and CharactersPerSecond characters in a second and OutputLimit characters in
 * its life, and all contexts together at most the shared rates. What is dropped is counted and
 * reported in one warning, when a line comes after the second is over or when the context goes.
 * A debug line that the debugger output drops (it is off) uses none of the caps.
 *
 * The static writers find the context whose script runs on this thread; outside any script the line
 * goes out as it is (cut all the same). While a context's script runs, its log is the thread's log
 * line hook, so that no native code can write around the limits.
 */
class ScriptLog : private ILogLineHook
{
public:
	enum class Stream
	{
		//! Standard output, where print writes.
		Output,
		Info,
		Warning,
		Error,
		Debug
	};

	static constexpr uint32_t LinesPerSecond = 100;

	static constexpr uint32_t CharactersPerSecond = 16 * 1024;

	static constexpr uint64_t OutputLimit = 1024 * 1024;

	//! For all contexts of the process together.
	static constexpr uint32_t SharedLinesPerSecond = 1000;

	static constexpr uint32_t SharedCharactersPerSecond = 64 * 1024;

	static constexpr size_t MaxLineLength = 1024;

	static constexpr size_t KeptEnd = 256;

	//! Stands where a line was cut.
	static constexpr std::wstring_view CutMarker = L" [line cut] ";

	ScriptLog() = default;

	~ScriptLog();

	ScriptLog(const ScriptLog&) = delete;

	ScriptLog& operator=(const ScriptLog&) = delete;

	//! An info line for the script running on this thread.
	static void write(std::wstring_view text);

	//! A line of the stream for the script running on this thread.
	static void write(Stream stream, std::wstring_view text);

	/*! A line of the game's own about the script running on this thread (what stopped it, its
	 * switch-off): written whatever the script's caps have left, cut all the same. The game writes
	 * a few such lines in a script's life, which its caps must not hide.
	 */
	static void writeOwn(Stream stream, std::wstring_view text);

	//! UTF-8 text as UTF-16, converting of a long text only the start and the end that a line keeps.
	static std::wstring fromUtf8(const char* text, size_t length);

	//! Makes this the log of the script running on this thread; answers the one it replaces.
	ScriptLog* enter();

	static void leave(ScriptLog* previous);

	//! Starts the shared second anew, so that tests do not see what earlier ones wrote.
	static void resetSharedRate();

private:
	int64_t m_secondStart = 0;
	uint32_t m_lines = 0;
	uint32_t m_characters = 0;
	uint64_t m_written = 0;
	uint32_t m_dropped = 0;
	bool m_silenced = false;

	void writeLine(Stream stream, std::wstring_view text);

	void logLine(const LogStream& stream, const std::wstring& line) override;

	//! The warning for the lines dropped so far; `final` when the context goes.
	void reportDropped(bool final);
};

}
