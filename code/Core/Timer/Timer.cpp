/*
 * Measures elapsed and delta time as differences between nanosecond readings of the monotonic
 * clock, counted from the last start.
 */
#include <time.h>

#include "Core/Timer/Timer.h"

namespace korvane
{
namespace
{

constexpr int64_t NanosecondsPerSecond = 1000000000;

int64_t now()
{
	timespec time{};
	clock_gettime(CLOCK_MONOTONIC, &time);
	// 2 s and 5 ns become 2000000005; the cast comes first so that the product is computed in 64
	// bits.
	return int64_t(time.tv_sec) * NanosecondsPerSecond + time.tv_nsec;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.Timer", Timer, Object)

Timer::Timer()
	: m_frequency(NanosecondsPerSecond)
{
}

void Timer::start()
{
	m_first = m_last = now();
}

double Timer::getElapsedTime() const
{
	return double(now() - m_first) / double(m_frequency);
}

double Timer::getDeltaTime()
{
	int64_t current = now();
	double delta = double(current - m_last) / double(m_frequency);
	m_last = current;
	return delta;
}

}
