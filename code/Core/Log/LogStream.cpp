/*
 * Joins an output stream to a line buffer of its own, which does the work behind the target and
 * hook calls.
 */
#include "Core/Log/LogStream.h"

namespace korvane
{

LogStream::LogStream(ILogSink* target)
:	OutputStream(nullptr, LineEndLf)
,	m_lineBuffer(new LogLineBuffer(target, this))
{
	// The base is constructed before the members, so it starts without a buffer.
	setBuffer(m_lineBuffer);
}

LogStream::~LogStream()
{
	setBuffer(nullptr);
}

ILogSink* LogStream::setTarget(ILogSink* target)
{
	return m_lineBuffer->setTarget(target);
}

ILogLineHook* LogStream::setThreadHook(ILogLineHook* hook)
{
	return LogLineBuffer::setThreadHook(hook);
}

ILogSink* LogStream::getTarget() const
{
	return m_lineBuffer->getTarget();
}

}
