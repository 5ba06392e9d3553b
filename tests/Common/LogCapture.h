#pragma once

#include <string>
#include <vector>
#include "Core/Log/Log.h"

namespace korvane::test
{

//! Collects the lines of one log stream (the error log by default) while it lives.
class LogCapture : public ILogSink
{
public:
	explicit LogCapture(LogStream& stream = log::error) : m_stream(stream), m_previous(stream.setTarget(this)) {}

	~LogCapture() { m_stream.setTarget(m_previous); }

	LogCapture(const LogCapture&) = delete;
	LogCapture& operator=(const LogCapture&) = delete;

	void log(const std::wstring& line) override { lines.push_back(line); }

	std::vector<std::wstring> lines;

private:
	LogStream& m_stream;
	ILogSink* m_previous;
};

}
