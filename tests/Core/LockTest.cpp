/*
 * Exercises the lock and event primitives from one thread and from several, checking ownership,
 * counting and wake-up rules. Where ownership matters a second thread does the asking, because a
 * thread that already holds the lock is let in again and cannot tell whether others are kept out.
 * Such probe threads are joined before their plain bool is read; longer-lived threads report
 * through atomics instead. A timeout of 0 polls and -1 waits until let through, so a lost wake-up
 * shows as a test that hangs rather than as a failed expectation.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "Core/Thread/CriticalSection.h"
#include "Core/Thread/Event.h"
#include "Core/Thread/ScopedLock.h"
#include "Core/Thread/Semaphore.h"
#include "Core/Thread/Signal.h"

using namespace korvane;

namespace
{

// Waits for an exact value without a time limit, so a counter that could run past it between two
// loads would spin forever. Callers pass only values at which the counter has to stop.
void spinUntil(const std::atomic<int>& value, int expected)
{
	while (value.load() != expected)
		std::this_thread::yield();
}

}

TEST(Semaphore, OwnerTakesItAgainWithAnyTimeout)
{
	Semaphore lock;
	// Four successful waits need four releases. The loop below leaves 3, 2 and then 1 hold, so the
	// probe must fail each time, and only the fourth release lets it in.
	ASSERT_TRUE(lock.wait(-1));
	EXPECT_TRUE(lock.wait(0));
	EXPECT_TRUE(lock.wait(100));
	EXPECT_TRUE(lock.wait(-1));

	// Still held after fewer releases than waits.
	for (int i = 0; i < 3; ++i)
	{
		lock.release();
		// Starts at the opposite of the expected result, so the check passes only if the probe
		// thread really wrote it.
		bool taken = true;
		std::thread([&] { taken = lock.wait(0); if (taken) lock.release(); }).join();
		EXPECT_FALSE(taken) << "after release " << i + 1;
	}
	lock.release();

	bool taken = false;
	std::thread([&] { taken = lock.wait(0); if (taken) lock.release(); }).join();
	EXPECT_TRUE(taken);
}

TEST(Semaphore, TimedWaitOnHeldLockFailsAndLeavesStateUnchanged)
{
	Semaphore lock;
	ASSERT_TRUE(lock.wait(-1));
	for (int32_t timeout : { 0, 1, 20 })
	{
		bool taken = true;
		std::thread([&] { taken = lock.wait(timeout); if (taken) lock.release(); }).join();
		EXPECT_FALSE(taken) << "timeout " << timeout;
	}
	// The owner still holds it, recursively, and a waiter gets it after the release.
	EXPECT_TRUE(lock.wait(0));
	// One release for the recursive wait just above, one for the first wait.
	lock.release();
	lock.release();
	bool taken = false;
	std::thread([&] { taken = lock.wait(0); if (taken) lock.release(); }).join();
	EXPECT_TRUE(taken);
}

TEST(Semaphore, ReleaseHandsLockToOneWaiterAtATime)
{
	Semaphore lock;
	std::atomic<int> inside{ 0 };
	std::atomic<int> maxInside{ 0 };
	std::atomic<int> started{ 0 };
	std::atomic<int> done{ 0 };

	// Holding the lock first keeps the four threads from getting through one by one as they start.
	ASSERT_TRUE(lock.wait(-1));
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t)
	{
		threads.emplace_back([&] {
			++started;
			ASSERT_TRUE(lock.wait(-1));
			const int now = ++inside;
			int seen = maxInside.load();
			// Raises maxInside to now if that is larger. A failed exchange reloads seen, so the
			// loop ends once another thread has stored a value at least as large.
			while (now > seen && !maxInside.compare_exchange_weak(seen, now))
				;
			--inside;
			++done;
			lock.release();
		});
	}
	// started is raised just before wait, so some threads may not be blocked yet. done must be 0
	// either way, since this thread still holds the lock.
	spinUntil(started, 4);
	EXPECT_EQ(done.load(), 0);
	lock.release();
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(done.load(), 4);
	EXPECT_EQ(maxInside.load(), 1);
}

TEST(Semaphore, ScopedLockSerialisesIncrements)
{
	Semaphore lock;
	int64_t counter = 0;
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t)
	{
		threads.emplace_back([&] {
			for (int i = 0; i < 5000; ++i)
			{
				ScopedLock outer(lock);
				// The second hold nests in the first and is given back first, so the lock comes
				// free only when outer ends. counter is a plain integer and relies on this alone
				// to reach 4 * 5000 = 20000.
				ScopedLock inner(lock);
				++counter;
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(counter, 20000);
	EXPECT_TRUE(lock.wait(0));
	lock.release();
}

TEST(CriticalSection, ReentrantAndIgnoresTimeout)
{
	CriticalSection section;
	EXPECT_TRUE(section.wait(0));
	EXPECT_TRUE(section.wait(5));
	// Both holds must be given back here, or the threads below could never enter and the joins
	// would hang.
	section.release();
	section.release();

	int64_t counter = 0;
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t)
	{
		threads.emplace_back([&] {
			for (int i = 0; i < 5000; ++i)
			{
				ScopedLock lock(section);
				++counter;
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(counter, 20000);
}

TEST(Event, PulsesBeforeWaitsAreCounted)
{
	Event event;
	event.pulse(3);
	EXPECT_TRUE(event.wait(0));
	// Returns only because a pulse is still pending. The third wait uses up the last one, so both
	// a poll and a timed wait must then fail.
	EXPECT_TRUE(event.wait(-1));
	EXPECT_TRUE(event.wait(10));
	EXPECT_FALSE(event.wait(0));
	EXPECT_FALSE(event.wait(10));
	event.pulse();
	EXPECT_TRUE(event.wait(0));
	EXPECT_FALSE(event.wait(0));
}

TEST(Event, NonPositivePulseAddsNothing)
{
	Event event;
	event.pulse(0);
	event.pulse(-2);
	EXPECT_FALSE(event.wait(0));
}

TEST(Event, EachPulseReleasesExactlyOneWaiter)
{
	constexpr int Waiters = 4;
	Event event;
	std::atomic<int> released{ 0 };
	std::vector<std::thread> threads;
	for (int t = 0; t < Waiters; ++t)
		threads.emplace_back([&] { if (event.wait(-1)) ++released; });

	// Pulses are counted, so it does not matter whether the threads have reached wait yet.
	// Spinning until released is 1 and then 3 makes sure the poll below cannot take a pulse meant
	// for a waiter.
	event.pulse();
	spinUntil(released, 1);
	event.pulse(2);
	spinUntil(released, 3);
	// Every pulse went to a waiter: none is left over for us, and one thread still waits.
	EXPECT_FALSE(event.wait(0));
	EXPECT_EQ(released.load(), 3);

	event.pulse();
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(released.load(), Waiters);
	EXPECT_FALSE(event.wait(0));
}

TEST(Event, BroadcastReleasesWaitersAndLeavesNothingPending)
{
	Event event;
	std::atomic<int> released{ 0 };
	std::vector<std::thread> threads;
	for (int t = 0; t < 2; ++t)
		threads.emplace_back([&] { if (event.wait(-1)) ++released; });

	// A broadcast only reaches threads already inside wait; repeat until both were.
	while (released.load() < 2)
	{
		event.broadcast();
		std::this_thread::yield();
	}
	for (std::thread& thread : threads)
		thread.join();

	// The loop may broadcast more often than there were waiters; no such extra call may let a
	// later wait through.
	EXPECT_FALSE(event.wait(0));
	EXPECT_FALSE(event.wait(20));
}

TEST(Event, BroadcastWithoutWaitersDropsPendingPulses)
{
	Event event;
	event.pulse(2);
	event.broadcast();
	EXPECT_FALSE(event.wait(0));
	EXPECT_FALSE(event.wait(20));
}

TEST(Signal, SetLetsEveryWaitThroughUntilReset)
{
	Signal signal;
	EXPECT_FALSE(signal.wait(0));
	EXPECT_FALSE(signal.wait(10));

	signal.set();
	// Unlike a pulse, a set signal is not used up by a wait, so three in a row succeed.
	EXPECT_TRUE(signal.wait(0));
	EXPECT_TRUE(signal.wait(-1));
	EXPECT_TRUE(signal.wait(10));

	signal.reset();
	EXPECT_FALSE(signal.wait(0));
}

TEST(Signal, SetReleasesAllBlockedWaiters)
{
	Signal signal;
	std::atomic<int> started{ 0 };
	std::atomic<int> released{ 0 };
	std::vector<std::thread> threads;
	for (int t = 0; t < 3; ++t)
		threads.emplace_back([&] { ++started; if (signal.wait(-1)) ++released; });

	// A thread may have raised started without being inside wait yet. One set is still enough,
	// because the signal stays set for latecomers.
	spinUntil(started, 3);
	signal.set();
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(released.load(), 3);
	// Waiting did not reset it.
	EXPECT_TRUE(signal.wait(0));
}
