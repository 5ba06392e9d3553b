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

int64_t nanoseconds(double seconds)
{
	return int64_t(std::clamp(seconds, 0.0, 1e9) * 1e9);
}

}

int64_t TimeLimit::coarseNow()
{
	return read(CLOCK_MONOTONIC_COARSE);
}

int64_t TimeLimit::coarseTick()
{
	timespec resolution{};
	clock_getres(CLOCK_MONOTONIC_COARSE, &resolution);
	return int64_t(resolution.tv_sec) * 1'000'000'000 + resolution.tv_nsec;
}

int64_t TimeLimit::threadTime()
{
	return read(CLOCK_THREAD_CPUTIME_ID);
}

void TimeLimit::start(double seconds)
{
	m_start = threadTime();
	m_deadline = m_start + nanoseconds(seconds);
	m_lazy = -1;
	m_reached = false;
	m_nextLook = coarseNow() + (m_deadline - m_start);
}

void TimeLimit::startLazily(double seconds)
{
	m_deadline = Never;
	m_lazy = nanoseconds(seconds);
	m_reached = false;
	// The first look comes at once and reads the processor clock.
	m_nextLook = 0;
}

void TimeLimit::bound(const TimeLimit& outer)
{
	m_deadline = std::min(m_deadline, outer.m_deadline);
	m_nextLook = std::min(m_nextLook, outer.m_nextLook);
	m_reached = m_reached || outer.m_reached;
}

void TimeLimit::clear()
{
	m_deadline = Never;
	m_nextLook = Never;
	m_lazy = -1;
	m_reached = false;
}

double TimeLimit::elapsed() const
{
	return m_lazy >= 0 ? 0.0 : double(threadTime() - m_start) * 1e-9;
}

bool TimeLimit::look()
{
	const int64_t now = threadTime();
	if (m_lazy >= 0)
	{
		m_start = now;
		m_deadline = std::min(m_deadline, now + m_lazy);
		m_lazy = -1;
	}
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
