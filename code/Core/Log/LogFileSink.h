#pragma once


#include "Core/Io/IStream.h"
#include "Core/Log/ILogSink.h"
#include "Core/Thread/Semaphore.h"

namespace korvane
{

/*! Writes each line to a stream as UTF-8 followed by CR LF, one line at a time under a lock,
 * so that the info, warning and error streams of all threads can share one log file.
 * Without a stream lines are dropped.
 */
class LogFileSink : public ILogSink
{
public:
	void log(const std::wstring& line) override;

	//! Takes the stream (null: none); answers the previous one, after the last line went to it.
	Ref<IStream> setStream(IStream* stream);

private:
	Semaphore m_lock;  // guards m_stream: lines from several threads never interleave
	Ref<IStream> m_stream;
};

}
