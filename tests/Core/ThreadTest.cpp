/*
 * Checks the life of a managed thread: ThreadManager creates it around a functor, start() runs the
 * body, stop() or wait() sees it end, and destroy() gives it back. Threads the manager did not
 * create share one object named Base. PollingBody runs until asked to stop and ShortBody returns
 * at once, which covers both ways to end. The bodies are locals of the tests, so they must outlive
 * their threads.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <memory>
#include <string>
#include <vector>
#include "Core/Thread/FunctorCache.h"
#include "Core/Thread/FunctorMember.h"
#include "Core/Thread/Signal.h"
#include "Core/Thread/Thread.h"
#include "Core/Thread/ThreadManager.h"

using namespace korvane;

namespace
{

std::string systemNameOfCaller()
{
	// Linux limits a thread name to 16 bytes, the terminator included.
	char name[16] = {};
	pthread_getname_np(pthread_self(), name, sizeof(name));
	return name;
}

// A body that notes what it sees of itself, then runs until it is asked to stop.
class PollingBody
{
public:
	Thread* self = nullptr;
	bool current = false;
	std::string systemName;
	Signal running;

	void run()
	{
		self = ThreadManager::getInstance().getCurrentThread();
		current = self->current();
		systemName = systemNameOfCaller();
		// Set only after the notes above are written, so whoever has waited for this signal can
		// read them.
		running.set();
		while (!self->stopped())
			self->yield();
	}
};

// A body that returns at once, without looking at any stop flag.
class ShortBody
{
public:
	int calls = 0;

	void run() { ++calls; }
};

}

TEST(ThreadManager, CallerItDidNotCreateIsBase)
{
	Thread* base = ThreadManager::getInstance().getCurrentThread();
	ASSERT_NE(base, nullptr);
	EXPECT_EQ(base->getName(), L"Base");
	EXPECT_FALSE(base->stopped());
	EXPECT_EQ(base->getHardwareCore(), -1);
	EXPECT_EQ(base->getId(), 0u);
	// False even though this very thread asks: Base stands for every foreign thread and has no
	// system thread of its own.
	EXPECT_FALSE(base->current());
	EXPECT_FALSE(base->wait(0)) << "never started";

	// Any other thread the manager did not make gets the same object.
	Thread* seen = nullptr;
	pthread_t other;
	// Made with pthreads directly, so that the manager knows nothing of it.
	ASSERT_EQ(pthread_create(&other, nullptr, [](void* out) -> void* {
		*static_cast<Thread**>(out) = ThreadManager::getInstance().getCurrentThread();
		return nullptr;
	}, &seen), 0);
	pthread_join(other, nullptr);
	EXPECT_EQ(seen, base);
}

TEST(Thread, StopsOnRequest)
{
	PollingBody body;
	ThreadManager& manager = ThreadManager::getInstance();
	Thread* thread = manager.create(bindFunctor(&body, &PollingBody::run), L"Poller", 3);
	ASSERT_NE(thread, nullptr);
	EXPECT_FALSE(thread->wait(0)) << "not started yet";
	EXPECT_EQ(thread->getId(), 0u);

	ASSERT_TRUE(thread->start());
	// From here on the body is polling, so wait(0) has to fail until stop() is called.
	ASSERT_TRUE(body.running.wait(-1));
	EXPECT_NE(thread->getId(), 0u);
	EXPECT_FALSE(thread->current()) << "asked from the main thread";
	EXPECT_FALSE(thread->wait(0)) << "the body runs until stopped";
	EXPECT_FALSE(thread->stopped());

	EXPECT_TRUE(thread->stop());
	EXPECT_TRUE(thread->stopped());
	// stop() has already waited for the end, so no time is needed here, and the body's fields can
	// be read without a lock.
	EXPECT_TRUE(thread->wait(0));
	EXPECT_EQ(body.self, thread);
	EXPECT_TRUE(body.current);
	EXPECT_EQ(thread->getHardwareCore(), 3);

	manager.destroy(thread);
	EXPECT_EQ(manager.getCurrentThread()->getName(), L"Base");
}

TEST(Thread, BodyThatReturnsEndsTheThread)
{
	ShortBody body;
	ThreadManager& manager = ThreadManager::getInstance();
	Thread* thread = manager.create(bindFunctor(&body, &ShortBody::run), L"Short", -1);
	ASSERT_TRUE(thread->start());
	EXPECT_TRUE(thread->wait(-1));
	EXPECT_TRUE(thread->start()) << "a second start makes no second thread";
	EXPECT_TRUE(thread->wait(-1));
	EXPECT_EQ(body.calls, 1);
	// The flag tells of a request to stop, not of the end, so it stays false when the body returns
	// by itself.
	EXPECT_FALSE(thread->stopped());
	manager.destroy(thread);
}

TEST(Thread, NeverStartedCannotBeWaitedFor)
{
	ShortBody body;
	ThreadManager& manager = ThreadManager::getInstance();
	Thread* thread = manager.create(bindFunctor(&body, &ShortBody::run), L"Idle", -1);
	EXPECT_FALSE(thread->wait(0));
	// Even a wait without limit must return at once here; blocking would hang, as no thread will
	// ever end.
	EXPECT_FALSE(thread->wait(-1));
	EXPECT_FALSE(thread->stop()) << "there is no system thread to wait for";
	// The request is recorded although stop() itself reported failure.
	EXPECT_TRUE(thread->stopped());
	manager.destroy(thread);
	EXPECT_EQ(body.calls, 0);
}

TEST(Thread, SystemSeesNameCutToFifteenBytes)
{
	struct Case
	{
		std::wstring name;
		std::string systemName;
	};
	// The limit counts UTF-8 bytes, not characters. After 14 letters the two-byte character would
	// need bytes 15 and 16 and is dropped; after 13 it fills bytes 14 and 15 and stays.
	const Case cases[] = {
		{ L"Poller", "Poller" },
		{ L"Job worker thread 12", "Job worker thre" },
		{ L"Exactly fifteen", "Exactly fifteen" },
		// A two-byte character straddling the cut is left out entirely.
		{ L"Abcdefghijklmn\u00E9xyz", "Abcdefghijklmn" },
		{ L"Abcdefghijklm\u00E9xyz", "Abcdefghijklm\xC3\xA9" },
		{ L"", "" },
	};
	ThreadManager& manager = ThreadManager::getInstance();
	for (const Case& c : cases)
	{
		PollingBody body;
		Thread* thread = manager.create(bindFunctor(&body, &PollingBody::run), c.name, -1);
		ASSERT_TRUE(thread->start());
		// There is no need to wait for the running signal: run() notes the name before its first
		// look at the stop flag, and stop() returns after the body has ended.
		ASSERT_TRUE(thread->stop());
		// An empty name leaves the system's own (the process name) in place.
		if (!c.name.empty())
		{
			EXPECT_EQ(body.systemName, c.systemName);
		}
		EXPECT_EQ(thread->getName(), c.name) << "the object keeps the full name";
		manager.destroy(thread);
	}
}

TEST(Thread, EachBodyFindsItsOwnThread)
{
	const int Count = 8;
	ThreadManager& manager = ThreadManager::getInstance();
	// The functors hold raw pointers to the bodies, so each body needs an address that stays put
	// while the vector grows.
	std::vector<std::unique_ptr<PollingBody>> bodies;
	std::vector<Thread*> threads;
	for (int i = 0; i < Count; ++i)
	{
		bodies.push_back(std::make_unique<PollingBody>());
		threads.push_back(manager.create(bindFunctor(bodies.back().get(), &PollingBody::run), L"Finder " + std::to_wstring(i), i));
	}
	for (Thread* thread : threads)
		ASSERT_TRUE(thread->start());
	// All eight must be running at once before any is stopped; otherwise a current thread kept in
	// one shared place could still pass.
	for (int i = 0; i < Count; ++i)
		ASSERT_TRUE(bodies[i]->running.wait(-1));
	for (int i = 0; i < Count; ++i)
	{
		EXPECT_TRUE(threads[i]->stop());
		EXPECT_EQ(bodies[i]->self, threads[i]) << i;
		EXPECT_TRUE(bodies[i]->current) << i;
		manager.destroy(threads[i]);
	}
}

TEST(ThreadManager, DestroyGivesTheFunctorBack)
{
	ShortBody body;
	ThreadManager& manager = ThreadManager::getInstance();
	Functor* functor = bindFunctor(&body, &ShortBody::run);
	Thread* thread = manager.create(functor, L"Short", -1);
	ASSERT_TRUE(thread->start());
	ASSERT_TRUE(thread->wait(-1));
	manager.destroy(thread);

	// The pool hands out the last block freed first.
	void* block = FunctorCache::getInstance().alloc();
	// Only the address is compared, since the functor is gone by now. The block then goes back, or
	// the pool would be one short.
	EXPECT_EQ(block, static_cast<void*>(functor));
	FunctorCache::getInstance().free(block);
}

TEST(ThreadManager, DestroyLeavesUnlistedThreadAlone)
{
	ThreadManager& manager = ThreadManager::getInstance();
	Thread* base = manager.getCurrentThread();
	// Base did not come from create(), and every foreign thread uses it, so destroy() has to
	// ignore it.
	manager.destroy(base);
	EXPECT_EQ(manager.getCurrentThread(), base);
	EXPECT_EQ(base->getName(), L"Base");
}
