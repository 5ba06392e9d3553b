#pragma once

#include <condition_variable>
#include <mutex>
#include "Core/Thread/IWaitable.h"

namespace korvane
{

// A manual-reset signal: once set, every wait passes until it is reset.
class Signal : public IWaitable
{
public:
	Signal() = default;

	Signal(const Signal&) = delete;
	Signal& operator=(const Signal&) = delete;

	void set();

	void reset();

	// Does not reset the signal.
	bool wait(int32_t timeout = -1) override;

private:
	std::mutex m_mutex;  // guards m_set
	std::condition_variable m_condition;
	bool m_set = false;
};

}
