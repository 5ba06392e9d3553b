#pragma once

#include "Core/Io/OutputStream.h"
#include "Core/Log/LogLineBuffer.h"

namespace korvane
{

/*! A process-wide log stream: an output stream (line end LF) over its own line buffer, whose
 * finished lines go to a target. Reports the type record of OutputStream.
 */
class LogStream : public OutputStream
{
public:
	explicit LogStream(ILogSink* target);

	~LogStream() override;

	/*! Sends the lines of this stream's own line buffer to another target (null: nowhere);
	 * answers the previous target. Tests attach capturing targets with it.
	 */
	ILogSink* setTarget(ILogSink* target);

	ILogSink* getTarget() const;

	/*! Sets the calling thread's line hook (null: none), which then takes the lines that thread
	 * finishes on every log stream; answers the previous one.
	 */
	static ILogLineHook* setThreadHook(ILogLineHook* hook);

private:
	Ref<LogLineBuffer> m_lineBuffer;
};

}
