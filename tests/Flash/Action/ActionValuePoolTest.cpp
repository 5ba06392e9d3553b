/*
 * Checks ActionValuePool, a fixed array whose values are handed out in sequence from a rising
 * offset. alloc returns the current position and advances the offset, setOffset rewinds it without
 * touching the contents, and flush goes back to the start, makes the values undefined and so drops
 * the references they held.
 */
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/ActionValuePool.h"

using namespace korvane;
using namespace korvane::flash;

namespace
{

TEST(ActionValuePoolTest, AllocOfZeroChangesNothing)
{
	ActionValuePool pool;
	ActionValue* first = pool.alloc(3);
	ActionValue* empty = pool.alloc(0);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(empty, first + 3);
	EXPECT_EQ(pool.getOffset(), 3);
	EXPECT_EQ(pool.alloc(0), empty);
}

TEST(ActionValuePoolTest, FlushMakesTheWholePoolAvailableAndUndefined)
{
	ActionValuePool pool;
	Ref<ActionObject> object(new ActionObject());
	ActionValue* values = pool.alloc(16000);
	ASSERT_NE(values, nullptr);
	for (int32_t i = 0; i < 16000; ++i)
		values[i] = (i % 2) ? ActionValue(object) : ActionValue(L"text");
	// Every odd index holds the object, which makes 8000 references, and the local Ref is one
	// more. After the flush only the local one may remain.
	EXPECT_EQ(object->getReferenceCount(), 8001);

	pool.flush();
	EXPECT_EQ(pool.getOffset(), 0);
	EXPECT_EQ(object->getReferenceCount(), 1);
	for (int32_t i = 0; i < 16000; ++i)
		ASSERT_TRUE(values[i].isUndefined()) << i;
	EXPECT_EQ(pool.alloc(ActionValuePool::c_poolValueCount - 1), values);
}

TEST(ActionValuePoolTest, RewoundValuesKeepTheirContentUntilTheFlush)
{
	ActionValuePool pool;
	// Saving the offset and restoring it later gives the values back for reuse, so a caller may
	// find old content in a fresh allocation and must not expect undefined.
	const int32_t mark = pool.getOffset();
	ActionValue* values = pool.alloc(2);
	values[1] = ActionValue(7.0f);
	pool.setOffset(mark);
	ActionValue* again = pool.alloc(2);
	EXPECT_EQ(again, values);
	EXPECT_EQ(again[1].asNumber(), 7.0f);

	// Values above a rewound mark are still released by the flush.
	pool.setOffset(mark);
	pool.flush();
	EXPECT_TRUE(values[1].isUndefined());
}

TEST(ActionValuePoolTest, ExhaustionReturnsNullWithOneWarningUntilTheFlush)
{
	test::LogCapture warnings(log::warning);
	ActionValuePool pool;
	// At most c_poolValueCount - 1 values between flushes.
	ASSERT_NE(pool.alloc(ActionValuePool::c_poolValueCount - 2), nullptr);
	EXPECT_NE(pool.alloc(1), nullptr);
	// The pool is full at this point, but it counts as exhausted only once a request has been
	// refused.
	EXPECT_FALSE(pool.isExhausted());
	EXPECT_EQ(pool.alloc(1), nullptr);
	// A second refusal adds no further warning and, like the first, does not move the offset.
	EXPECT_EQ(pool.alloc(100), nullptr);
	EXPECT_TRUE(pool.isExhausted());
	EXPECT_EQ(pool.getOffset(), ActionValuePool::c_poolValueCount - 1);
	ASSERT_EQ(warnings.lines().size(), 1u);

	pool.flush();
	EXPECT_FALSE(pool.isExhausted());
	EXPECT_NE(pool.alloc(10), nullptr);
}

TEST(ActionValuePoolTest, NegativeAndHugeCountsHandOutNothingBeyondTheArray)
{
	test::LogCapture warnings(log::warning);
	ActionValuePool pool;
	// A negative count behaves like zero: it returns the current position and never moves the
	// offset backwards.
	EXPECT_NE(pool.alloc(-5), nullptr);
	EXPECT_EQ(pool.getOffset(), 0);
	// Even the largest 32-bit count has to be refused without changing the offset.
	EXPECT_EQ(pool.alloc(0x7fffffff), nullptr);
	EXPECT_EQ(pool.getOffset(), 0);
}

}
