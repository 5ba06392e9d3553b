/*
 * Checks that a ThreadLocal slot keeps a separate pointer for each thread, that two slots do not
 * affect each other, and that a new slot reads as null. The slots hold plain pointers to locals of
 * the test.
 */
#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "Core/Thread/ThreadLocal.h"

using namespace korvane;

TEST(ThreadLocalTest, EachThreadSeesItsOwnValue)
{
	ThreadLocal slot;
	ASSERT_TRUE(slot.isValid());
	EXPECT_EQ(nullptr, slot.get());

	int mainValue = 0;
	slot.set(&mainValue);

	constexpr int32_t threadCount = 8;
	std::vector<int> values(threadCount);
	// Filled with the main thread's pointer, so the null expected below must have been written by
	// the thread itself.
	std::vector<void*> seenFirst(threadCount, &mainValue);
	std::vector<void*> seenAfter(threadCount, nullptr);
	// Every thread has set its value before any reads it back.
	std::latch allSet(threadCount);
	std::vector<std::thread> threads;
	for (int32_t i = 0; i < threadCount; ++i)
	{
		threads.emplace_back([&, i] {
			seenFirst[i] = slot.get();
			slot.set(&values[i]);
			allSet.arrive_and_wait();
			seenAfter[i] = slot.get();
		});
	}
	for (std::thread& thread : threads)
		thread.join();

	for (int32_t i = 0; i < threadCount; ++i)
	{
		EXPECT_EQ(nullptr, seenFirst[i]);
		EXPECT_EQ(&values[i], seenAfter[i]);
	}
	EXPECT_EQ(&mainValue, slot.get());
}

TEST(ThreadLocalTest, SlotsAreIndependent)
{
	ThreadLocal first;
	ThreadLocal second;
	int a = 1;
	int b = 2;
	first.set(&a);
	second.set(&b);
	EXPECT_EQ(&a, first.get());
	EXPECT_EQ(&b, second.get());
	first.set(nullptr);
	EXPECT_EQ(nullptr, first.get());
	EXPECT_EQ(&b, second.get());
}

TEST(ThreadLocalTest, ANewSlotStartsEmpty)
{
	int value = 3;
	for (int32_t i = 0; i < 100; ++i)
	{
		// The slot of the previous round was destroyed with its value still set. The system may
		// hand the same key out again, and the old pointer must not show through.
		auto slot = std::make_unique<ThreadLocal>();
		EXPECT_EQ(nullptr, slot->get());
		slot->set(&value);
	}
}

