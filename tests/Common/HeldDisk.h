#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>
#include "Core/Io/StoreWriter.h"

namespace korvane::test
{

/*! A disk that answers once the test lets it: a write for a store writer that waits until answer,
 * then reports the store written without writing it. What the writer has after it stays pending.
 */
class HeldDisk
{
public:
	StoreWriter::Write write()
	{
		return [this](const std::string&, const std::string&, const std::vector<uint8_t>&, std::wstring&) {
			std::unique_lock<std::mutex> lock(m_lock);
			m_changed.wait(lock, [&] { return m_answers; });
			return true;
		};
	}

	void answer()
	{
		std::lock_guard<std::mutex> lock(m_lock);
		m_answers = true;
		m_changed.notify_all();
	}

private:
	std::mutex m_lock;
	std::condition_variable m_changed;
	bool m_answers = false;
};

}
