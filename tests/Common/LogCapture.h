#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>
#include "Core/Log/Log.h"

namespace korvane::test
{

//! Collects the lines of one log stream (the error log by default) while it lives; lines may come from any thread.
class LogCapture : public ILogSink
{
public:
	explicit LogCapture(LogStream& stream = log::error) : m_stream(stream)
	{
		// Attached once the members are made: another thread's line may arrive at once.
		m_previous = stream.setTarget(this);
	}

	~LogCapture() { m_stream.setTarget(m_previous); }

	LogCapture(const LogCapture&) = delete;
	LogCapture& operator=(const LogCapture&) = delete;

	void log(const std::wstring& line) override
	{
		std::lock_guard<std::mutex> lock(m_lock);
		m_lines.push_back(line);
		m_changed.notify_all();
	}

	//! Waits for a line holding the text; false past a generous ceiling.
	bool waitFor(const std::wstring& text) const
	{
		std::unique_lock<std::mutex> lock(m_lock);
		return m_changed.wait_for(lock, std::chrono::seconds(60), [&] {
			for (const std::wstring& line : m_lines)
			{
				if (line.find(text) != std::wstring::npos)
					return true;
			}
			return false;
		});
	}

	std::vector<std::wstring> lines() const
	{
		std::lock_guard<std::mutex> lock(m_lock);
		return m_lines;
	}

private:
	LogStream& m_stream;
	ILogSink* m_previous = nullptr;
	mutable std::mutex m_lock;
	mutable std::condition_variable m_changed;
	std::vector<std::wstring> m_lines;
};

}
