#include "Core/Log/LogLineBuffer.h"

#include "Core/Thread/ScopedLock.h"

namespace korvane
{

LogLineBuffer::LogLineBuffer(ILogSink* target)
:	m_target(target)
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
			if (ILogSink* target = getTarget())
				target->log(line->str());
			line->reset();
		}
		else if (c != L'\r')
			line->put(c);
	}
	return count;
}

ILogSink* LogLineBuffer::setTarget(ILogSink* target)
{
	return m_target.exchange(target, std::memory_order_acq_rel);
}

}
