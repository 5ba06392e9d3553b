#pragma once

#include <atomic>
#include <vector>

#include "Core/Io/IOutputStreamBuffer.h"
#include "Core/Io/StringOutputStream.h"
#include "Core/Log/ILogSink.h"
#include "Core/Thread/Semaphore.h"
#include "Core/Thread/ThreadLocal.h"

namespace korvane
{

class LogStream;

/*! Takes the lines that one thread finishes on the log streams while it is that thread's hook
 * (LogStream::setThreadHook), in place of the streams' targets. While it runs the thread has no
 * hook, so the lines it writes itself go to the targets.
 */
class ILogLineHook
{
public:
	virtual void logLine(const LogStream& stream, const std::wstring& line) = 0;

protected:
	~ILogLineHook() = default;
};

/*! Buffer of a log stream: each thread assembles its own line and hands it to the target
 * when a line feed ends it, so lines of several threads reach the target whole. Carriage
 * returns are dropped. Without a target finished lines are dropped. A thread that has a line hook
 * hands its finished lines to the hook instead.
 */
class LogLineBuffer : public IOutputStreamBuffer
{
public:
	//! The stream is what a thread's hook is told the lines come from.
	LogLineBuffer(ILogSink* target, const LogStream* stream);

	int32_t write(const wchar_t* characters, int32_t count) override;

	//! Replaces the target (which is not owned); answers the previous one. Any thread may call it.
	ILogSink* setTarget(ILogSink* target);

	ILogSink* getTarget() const { return m_target.load(std::memory_order_acquire); }

	//! Sets the calling thread's hook (null: none); answers the previous one.
	static ILogLineHook* setThreadHook(ILogLineHook* hook);

private:
	ThreadLocal m_lines;
	std::atomic<ILogSink*> m_target;
	const LogStream* m_stream;

	// Every thread's line buffer, kept for the life of the buffer; the lock is only taken the
	// first time a thread writes.
	Semaphore m_allLinesLock;  // guards m_allLines
	std::vector<Ref<StringOutputStream>> m_allLines;
};

}
