#include <algorithm>
#include <ctime>
#include "Core/Timer/TimeLimit.h"

namespace korvane
{
namespace
{

int64_t read(clockid_t clock)
{
	timespec time{};
	clock_gettime(clock, &time);
	return int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}

int64_t TimeLimit::coarseNow()
{
	return read(CLOCK_MONOTONIC_COARSE);
}

int64_t TimeLimit::threadTime()
{
	return read(CLOCK_THREAD_CPUTIME_ID);
}

void TimeLimit::start(double seconds)
{
	m_start = threadTime();
	const double nanoseconds = std::clamp(seconds, 0.0, 1e9) * 1e9;
	m_deadline = m_start + int64_t(nanoseconds);
	m_reached = false;
	m_nextLook = coarseNow() + (m_deadline - m_start);
}

void TimeLimit::clear()
{
	m_deadline = Never;
	m_nextLook = Never;
	m_reached = false;
}

double TimeLimit::elapsed() const
{
	return double(threadTime() - m_start) * 1e-9;
}

bool TimeLimit::look()
{
	const int64_t now = threadTime();
	if (now >= m_deadline)
	{
		m_reached = true;
		return true;
	}
	// The thread cannot spend what is left before as much wall time has passed. The coarse clock
	// moves in ticks, so the next look comes up to a tick early (one more look) or late.
	m_nextLook = coarseNow() + (m_deadline - now);
	return false;
}

}
