#include <chrono>
#include <cstdio>
#include <mutex>
#include <utility>
#include "Core/Io/Utf8Encoding.h"
#include "Core/Log/DebugLogSink.h"
#include "Core/Log/DebugOutput.h"
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Script/ScriptLog.h"

namespace korvane::script
{
namespace
{

thread_local ScriptLog* t_current = nullptr;

int64_t nowMilliseconds()
{
	return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

//! The rates all contexts share: the level's script runs on the loader while others run on the main thread.
class SharedRate
{
public:
	bool take(int64_t now, size_t characters)
	{
		std::lock_guard<std::mutex> lock(m_lock);
		if (now - m_secondStart >= 1000)
		{
			m_secondStart = now;
			m_lines = 0;
			m_characters = 0;
		}
		if (m_lines >= ScriptLog::SharedLinesPerSecond || m_characters + characters > ScriptLog::SharedCharactersPerSecond)
			return false;
		++m_lines;
		m_characters += characters;
		return true;
	}

	void reset()
	{
		std::lock_guard<std::mutex> lock(m_lock);
		m_secondStart = 0;
		m_lines = 0;
		m_characters = 0;
	}

private:
	std::mutex m_lock;
	int64_t m_secondStart = 0;
	uint32_t m_lines = 0;
	size_t m_characters = 0;
};

SharedRate& sharedRate()
{
	static SharedRate rate;
	return rate;
}

//! The text as one line of at most MaxLineLength characters and the marker.
std::wstring lineOf(std::wstring_view text)
{
	return cutLine(text, ScriptLog::MaxLineLength, ScriptLog::KeptEnd, ScriptLog::CutMarker);
}

//! The thread's log line hook is off while a line goes out, so that the line reaches the streams' targets.
class HookOff
{
public:
	HookOff() : m_hook(LogStream::setThreadHook(nullptr)) {}
	~HookOff() { LogStream::setThreadHook(m_hook); }
	HookOff(const HookOff&) = delete;
	HookOff& operator=(const HookOff&) = delete;

private:
	ILogLineHook* m_hook;
};

//! Debug lines go to the debugger output alone, which drops them unless it is on; another target (a test's) takes them.
bool written(ScriptLog::Stream stream)
{
	if (stream != ScriptLog::Stream::Debug)
		return true;
	ILogSink* target = log::debug.getTarget();
	return target && (!dynamic_cast<DebugLogSink*>(target) || core::isDebugOutputEnabled());
}

void emit(ScriptLog::Stream stream, const std::wstring& line)
{
	const HookOff hookOff;
	switch (stream)
	{
	case ScriptLog::Stream::Output:
	{
		std::string text = core::utf16ToUtf8(line);
		text += '\n';
		std::fwrite(text.data(), 1, text.size(), stdout);
		break;
	}
	case ScriptLog::Stream::Info:
		log::info << line << Endl;
		break;
	case ScriptLog::Stream::Warning:
		log::warning << line << Endl;
		break;
	case ScriptLog::Stream::Error:
		log::error << line << Endl;
		break;
	case ScriptLog::Stream::Debug:
		log::debug << line << Endl;
		break;
	}
}

}

ScriptLog::~ScriptLog()
{
	reportDropped(true);
}

void ScriptLog::write(std::wstring_view text)
{
	write(Stream::Info, text);
}

void ScriptLog::write(Stream stream, std::wstring_view text)
{
	if (t_current)
		t_current->writeLine(stream, text);
	else
		emit(stream, lineOf(text));
}

void ScriptLog::writeOwn(Stream stream, std::wstring_view text)
{
	emit(stream, lineOf(text));
}

std::wstring ScriptLog::fromUtf8(const char* text, size_t length)
{
	// A character takes at most four bytes: these keep more than the line does, and a character
	// split at the edges falls into what is cut.
	const size_t startBytes = (MaxLineLength + 1) * 4;
	const size_t endBytes = (KeptEnd + 1) * 4;
	if (length <= startBytes + endBytes)
		return core::utf8ToUtf16(text, length);
	return core::utf8ToUtf16(text, startBytes) + core::utf8ToUtf16(text + length - endBytes, endBytes);
}

ScriptLog* ScriptLog::enter()
{
	LogStream::setThreadHook(this);
	return std::exchange(t_current, this);
}

void ScriptLog::leave(ScriptLog* previous)
{
	LogStream::setThreadHook(previous);
	t_current = previous;
}

void ScriptLog::resetSharedRate()
{
	sharedRate().reset();
}

void ScriptLog::writeLine(Stream stream, std::wstring_view text)
{
	// A line that goes nowhere uses none of the caps.
	if (!written(stream))
		return;
	const int64_t now = nowMilliseconds();
	if (now - m_secondStart >= 1000)
	{
		reportDropped(false);
		m_secondStart = now;
		m_lines = 0;
		m_characters = 0;
	}
	const std::wstring line = lineOf(text);
	if (m_silenced || m_lines >= LinesPerSecond || m_characters + line.size() > CharactersPerSecond || !sharedRate().take(now, line.size()))
	{
		++m_dropped;
		return;
	}
	++m_lines;
	m_characters += uint32_t(line.size());
	m_written += line.size();
	emit(stream, line);
	if (m_written >= OutputLimit)
	{
		m_silenced = true;
		emit(Stream::Warning, L"Script output stopped; " + std::to_wstring(m_written) + L" characters written");
	}
}

void ScriptLog::logLine(const LogStream& stream, const std::wstring& line)
{
	Stream kind = Stream::Info;
	if (&stream == &log::warning)
		kind = Stream::Warning;
	else if (&stream == &log::error)
		kind = Stream::Error;
	else if (&stream == &log::debug)
		kind = Stream::Debug;
	writeLine(kind, line);
}

void ScriptLog::reportDropped(bool final)
{
	if (m_dropped == 0)
		return;
	// A silenced context reports once, when it goes; the reports of many contexts share the rate of their lines.
	if (!final && (m_silenced || !sharedRate().take(nowMilliseconds(), 0)))
		return;
	emit(Stream::Warning, L"Script log lines dropped; " + std::to_wstring(m_dropped) + L" over the script's output limits");
	m_dropped = 0;
}

}
