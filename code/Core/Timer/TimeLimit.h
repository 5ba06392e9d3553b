#pragma once

#include <cstdint>
#include <limits>

namespace korvane
{

/*! A limit on the processor time the thread spends from its start, kept by the clock, not by an
 * estimate of the work done: reached() is cheap enough to be asked on every step of a loop (a read of
 * the coarse wall clock, without a system call), and the thread's processor clock, which costs a
 * system call, is read only once enough wall time has passed to have used up what was left, since a
 * thread never spends more processor time than passes. The limit is seen as late as the coarse clock
 * lags behind the time: a tick or two (4 to 8 ms), longer while the system holds its ticks back.
 * Belongs to one thread.
 *
 * A limit started lazily reads no clock at its start: its time counts from its first look, so a
 * caller that starts many short limits pays for the processor clock only in those that run long
 * enough to look, and is seen late by the work done before that look. A limit bound to another one
 * of the same thread is reached no later than that one.
 */
class TimeLimit
{
public:
	//! Starts the limit: `seconds` of this thread's processor time from now.
	void start(double seconds);

	//! Starts the limit: `seconds` of this thread's processor time from its first look (reached()).
	void startLazily(double seconds);

	//! Makes the limit come no later than `outer`'s, which has been started on this thread (not lazily).
	void bound(const TimeLimit& outer);

	//! Takes the limit away: reached() answers false until the next start.
	void clear();

	//! True once the thread has spent the time since the start; stays true until the next start.
	bool reached()
	{
		if (m_reached)
			return true;
		if (coarseNow() < m_nextLook)
			return false;
		return look();
	}

	//! Was reached at the last look; reads no clock.
	bool wasReached() const { return m_reached; }

	//! Processor seconds the thread spent since the start (reads the processor clock); 0 before the first look of a lazy start.
	double elapsed() const;

	//! Nanoseconds of the coarse monotonic wall clock: cheap, advancing in ticks of a few milliseconds.
	static int64_t coarseNow();

	//! Nanoseconds between two ticks of the coarse clock: how late a limit may be seen.
	static int64_t coarseTick();

	//! Nanoseconds of processor time the calling thread has spent.
	static int64_t threadTime();

private:
	static constexpr int64_t Never = std::numeric_limits<int64_t>::max();

	int64_t m_start = 0;
	int64_t m_deadline = Never;
	//! The coarse wall time before which the limit cannot have been reached.
	int64_t m_nextLook = Never;
	//! Of a lazy start, the nanoseconds that count from the first look; negative once it came.
	int64_t m_lazy = -1;
	bool m_reached = false;

	bool look();
};

}
