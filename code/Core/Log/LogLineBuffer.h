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

/*! Buffer of a log stream: each thread assembles its own line and hands it to the target
 * when a line feed ends it, so lines of several threads reach the target whole. Carriage
 * returns are dropped. Without a target finished lines are dropped.
 */
class LogLineBuffer : public IOutputStreamBuffer
{
public:
	explicit LogLineBuffer(ILogSink* target);

	int32_t write(const wchar_t* characters, int32_t count) override;

	//! Replaces the target (which is not owned); answers the previous one. Any thread may call it.
	ILogSink* setTarget(ILogSink* target);

	ILogSink* getTarget() const { return m_target.load(std::memory_order_acquire); }

private:
	ThreadLocal m_lines;
	std::atomic<ILogSink*> m_target;

	// Every thread's line buffer, kept for the life of the buffer; the lock is only taken the
	// first time a thread writes.
	Semaphore m_allLinesLock;  // guards m_allLines
	std::vector<Ref<StringOutputStream>> m_allLines;
};

}
