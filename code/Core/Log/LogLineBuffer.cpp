#include "Core/Log/LogLineBuffer.h"

#include <utility>

#include "Core/Thread/ScopedLock.h"

namespace korvane
{
namespace
{

thread_local ILogLineHook* t_hook = nullptr;

//! The thread has no hook while its hook runs, and gets it back however the hook ends.
class HookRunning
{
public:
	explicit HookRunning(ILogLineHook* hook) : m_hook(hook) { t_hook = nullptr; }
	~HookRunning() { t_hook = m_hook; }
	HookRunning(const HookRunning&) = delete;
	HookRunning& operator=(const HookRunning&) = delete;

private:
	ILogLineHook* m_hook;
};

}

LogLineBuffer::LogLineBuffer(ILogSink* target, const LogStream* stream)
:	m_target(target)
,	m_stream(stream)
{
}

int32_t LogLineBuffer::write(const wchar_t* characters, int32_t count)
{
	Ref<StringOutputStream> line = static_cast<StringOutputStream*>(m_lines.get());
	if (!line)
	{
		line = new StringOutputStream();
		m_lines.set(line.ptr());
		// Only a slot that holds the buffer may keep it; otherwise it serves this call alone.
		if (m_lines.get() == line.ptr())
		{
			ScopedLock lock(m_allLinesLock);
			m_allLines.push_back(line);
		}
	}

	for (int32_t i = 0; i < count; ++i)
	{
		const wchar_t c = characters[i];
		if (c == L'\n')
		{
			if (ILogLineHook* hook = t_hook)
			{
				// Emptied first: the hook may write to this stream on this thread.
				const std::wstring finished = line->str();
				line->reset();
				const HookRunning running(hook);
				hook->logLine(*m_stream, finished);
				continue;
			}
			if (ILogSink* target = getTarget())
				target->log(line->str());
			line->reset();
		}
		else if (c != L'\r')
			line->put(c);
	}
	return count;
}

ILogLineHook* LogLineBuffer::setThreadHook(ILogLineHook* hook)
{
	return std::exchange(t_hook, hook);
}

ILogSink* LogLineBuffer::setTarget(ILogSink* target)
{
	return m_target.exchange(target, std::memory_order_acq_rel);
}

}
