#pragma once

#include <mutex>
#include "Core/Thread/IWaitable.h"

namespace korvane
{

// A cheap re-entrant lock for the lowest layers (small-block allocator, thread manager).
class CriticalSection : public IWaitable
{
public:
	CriticalSection() = default;

	CriticalSection(const CriticalSection&) = delete;
	CriticalSection& operator=(const CriticalSection&) = delete;

	// Enters; the timeout is ignored and the answer is always true.
	bool wait(int32_t timeout = -1) override;

	void release();

private:
	std::recursive_mutex m_mutex;  // the lock itself; guards whatever its owner guards with it
};

}
