/*
 * Tests RefArray, a growable array that holds a counted reference to the object in each slot. The
 * fixture keeps one reference of its own to every item, so an item's count is 1 plus the number of
 * places that hold it, and it can still be read after the array has released it. The tests follow
 * these counts through growing, shifting, erasing, copying and slot assignment, and check
 * capacities against the growth rule. Requests that are too large must be reported and leave the
 * array as it was.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "AssertTestMode.h"
#include "Core/Object.h"
#include "Core/RefArray.h"
#include "Core/Rtti/TypeInfo.h"

using namespace korvane;

namespace
{

class Item : public Object
{
	KORVANE_RTTI_CLASS;

public:
	explicit Item(int id = 0) : id(id) {}
	int id;
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"test.refarray.Item", Item, Object)

// Heap items kept alive by the test, so counts can be read after the array let go.
class RefArrayTest : public testing::Test
{
protected:
	std::vector<Ref<Item>> items;

	// The pointer stays valid for the whole test: items may move its references when it grows, but
	// the objects themselves stay where they are.
	Item* make(int id)
	{
		items.push_back(new Item(id));
		return items.back();
	}

	// A null slot is shown as -1, so no test gives an item that id.
	static std::vector<int> ids(const RefArray<Item>& array)
	{
		std::vector<int> out;
		for (Item* item : array)
			out.push_back(item ? item->id : -1);
		return out;
	}
};

TEST_F(RefArrayTest, ConstructionSizes)
{
	RefArray<Item> empty;
	EXPECT_EQ(empty.size(), 0u);
	EXPECT_EQ(empty.capacity(), 0u);
	EXPECT_EQ(empty.begin(), empty.end());

	RefArray<Item> sized(5);
	EXPECT_EQ(sized.size(), 5u);
	// The capacity is exactly the size asked for; rounding to 32 belongs to growth.
	EXPECT_EQ(sized.capacity(), 5u);
	for (uint32_t i = 0; i < 5; ++i)
		EXPECT_EQ(sized[i], nullptr);
}

TEST_F(RefArrayTest, PushBackGrowthRule)
{
	struct Case
	{
		uint32_t size;
		uint32_t capacity;
		uint32_t expectedCapacity;
	};
	// Growth happens only when the array is full. Small arrays go to the next multiple of 32 above
	// the new size, so 31 full slots become 64, not 32. For 1000, half again is 1500, which rounds
	// up to 1504. The last row still has room and keeps its capacity.
	const Case cases[] = {
		{ 0, 0, 32 }, { 31, 31, 64 }, { 31, 32, 32 }, { 32, 32, 64 }, { 63, 63, 96 }, { 64, 64, 96 }, { 5, 5, 32 },
		// Past that, half the capacity again, rounded up to a multiple of 32.
		{ 96, 96, 160 }, { 1000, 1000, 1504 }, { 100, 4096, 4096 },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "size " << c.size << " capacity " << c.capacity);
		RefArray<Item> array;
		// Reserving first sets the exact capacity; the resize then fits into it and causes no
		// growth of its own.
		array.reserve(c.capacity);
		array.resize(c.size);
		ASSERT_EQ(array.capacity(), c.capacity);
		Item* item = make(1);
		array.push_back(item);
		EXPECT_EQ(array.size(), c.size + 1);
		EXPECT_EQ(array.capacity(), c.expectedCapacity);
		EXPECT_EQ(array[c.size], item);
		// Slots past the size must be null, including those in freshly grown storage.
		for (uint32_t i = c.size + 1; i < array.capacity(); ++i)
			ASSERT_EQ(array.begin()[i], nullptr);
	}
}

TEST_F(RefArrayTest, FillingOneAtATimeGrowsGeometrically)
{
	// 100,000 appends grow the storage a few dozen times, not once per 32 appends.
	RefArray<Item> array;
	Item* item = make(1);
	uint32_t growths = 0;
	for (uint32_t i = 0; i < 100000; ++i)
	{
		const uint32_t capacity = array.capacity();
		array.push_back(item);
		if (array.capacity() != capacity)
			++growths;
	}
	EXPECT_EQ(array.size(), 100000u);
	EXPECT_LT(growths, 40u);
	// The last growth started from fewer than 100,000 items, so half again plus the rounding stays
	// below this bound.
	EXPECT_LT(array.capacity(), 150000u + 32u);
	// One reference for each slot plus the fixture's own: the same item may be stored many times,
	// and growing must not change the count.
	EXPECT_EQ(item->getReferenceCount(), 100001);
	array.clear();
	EXPECT_EQ(item->getReferenceCount(), 1);
}

TEST_F(RefArrayTest, PushBackAndPushFrontCountReferences)
{
	RefArray<Item> array;
	Item* a = make(1);
	Item* b = make(2);
	Item* x = make(9);
	array.push_back(a);
	array.push_back(b);
	array.push_back(nullptr);
	// The items already there, including the null, move up one place without a change in their
	// counts.
	array.push_front(x);
	EXPECT_EQ(ids(array), (std::vector<int>{ 9, 1, 2, -1 }));
	EXPECT_EQ(a->getReferenceCount(), 2);
	EXPECT_EQ(x->getReferenceCount(), 2);

	// Unlike clear(), this gives up the storage as well as the references.
	array.reset();
	EXPECT_EQ(array.size(), 0u);
	EXPECT_EQ(array.capacity(), 0u);
	EXPECT_EQ(a->getReferenceCount(), 1);
	EXPECT_EQ(x->getReferenceCount(), 1);
}

TEST_F(RefArrayTest, PushFrontGrowsBySameRule)
{
	RefArray<Item> array;
	array.reserve(2);
	array.push_back(make(1));
	array.push_back(make(2));
	array.push_front(make(0));
	EXPECT_EQ(array.capacity(), 32u);
	EXPECT_EQ(ids(array), (std::vector<int>{ 0, 1, 2 }));
}

TEST_F(RefArrayTest, ResizeShrinkReleasesAndGrowReadsNull)
{
	RefArray<Item> array;
	for (int i = 0; i < 5; ++i)
		array.push_back(make(i));
	array.resize(2);
	EXPECT_EQ(array.size(), 2u);
	// Items 0 and 1 are still held by the array; the other three are back to the fixture's
	// reference alone.
	for (int i = 0; i < 5; ++i)
		EXPECT_EQ(items[i]->getReferenceCount(), i < 2 ? 2 : 1) << i;

	ASSERT_EQ(array.capacity(), 32u);
	array.resize(40);
	EXPECT_EQ(array.capacity(), 64u);
	EXPECT_EQ(array.size(), 40u);
	// Slots 2 to 4 held items before the shrink and have to read as null now, just like the new
	// ones.
	for (uint32_t i = 2; i < 40; ++i)
		EXPECT_EQ(array[i], nullptr) << i;
	EXPECT_EQ(ids(array)[1], 1);
}

TEST_F(RefArrayTest, ReserveIsExactAndMovesReferences)
{
	RefArray<Item> array;
	Item* a = make(1);
	array.push_back(a);
	array.reserve(100);
	// An explicit reserve is not rounded to a multiple of 32, and a smaller one later does not
	// shrink the storage.
	EXPECT_EQ(array.capacity(), 100u);
	EXPECT_EQ(a->getReferenceCount(), 2);
	array.reserve(10);
	EXPECT_EQ(array.capacity(), 100u);
	EXPECT_EQ(array[0], a);
}

TEST_F(RefArrayTest, EraseOne)
{
	RefArray<Item> array;
	for (int i = 0; i < 3; ++i)
		array.push_back(make(i));

	// The result points at the item that followed the erased one, which now sits in the same
	// position.
	auto next = array.erase(array.begin());
	EXPECT_EQ(*next, items[1].ptr());
	EXPECT_EQ(items[0]->getReferenceCount(), 1);
	EXPECT_EQ(ids(array), (std::vector<int>{ 1, 2 }));
	// The slot freed at the end is cleared; a pointer left there would be one that the array no
	// longer counts.
	EXPECT_EQ(array.begin()[2], nullptr);

	auto last = array.erase(array.begin() + 1);
	EXPECT_EQ(last, array.end());
	EXPECT_EQ(ids(array), (std::vector<int>{ 1 }));
}

TEST_F(RefArrayTest, EraseRange)
{
	RefArray<Item> array;
	for (int i = 0; i < 4; ++i)
		array.push_back(make(i));
	// The end of the range is exclusive, so items 1 and 2 go and item 3 moves down to slot 1 with
	// its count unchanged.
	array.erase(array.begin() + 1, array.begin() + 3);
	EXPECT_EQ(ids(array), (std::vector<int>{ 0, 3 }));
	EXPECT_EQ(items[0]->getReferenceCount(), 2);
	EXPECT_EQ(items[1]->getReferenceCount(), 1);
	EXPECT_EQ(items[2]->getReferenceCount(), 1);
	EXPECT_EQ(items[3]->getReferenceCount(), 2);
	EXPECT_EQ(array.begin()[2], nullptr);
	EXPECT_EQ(array.begin()[3], nullptr);
}

TEST_F(RefArrayTest, RemoveAndFind)
{
	RefArray<Item> array;
	Item* a = make(1);
	Item* b = make(2);
	Item* outside = make(3);
	array.push_back(a);
	array.push_back(b);
	array.push_back(a);

	EXPECT_EQ(array.find(array.begin(), array.end(), b), array.begin() + 1);
	// When nothing matches, the result is the end of the range that was searched.
	EXPECT_EQ(array.find(array.begin(), array.end(), outside), array.end());
	EXPECT_EQ(array.find(array.begin() + 1, array.end(), a), array.begin() + 2);

	array.remove(outside);
	EXPECT_EQ(ids(array), (std::vector<int>{ 1, 2, 1 }));
	// Only the first match is removed, so the second slot holding a keeps its reference.
	array.remove(a);
	EXPECT_EQ(ids(array), (std::vector<int>{ 2, 1 }));
	EXPECT_EQ(a->getReferenceCount(), 2);
}

TEST_F(RefArrayTest, ClearKeepsStorage)
{
	RefArray<Item> array;
	Item* a = make(1);
	array.push_back(a);
	array.clear();
	EXPECT_EQ(array.size(), 0u);
	EXPECT_EQ(array.capacity(), 32u);
	EXPECT_EQ(a->getReferenceCount(), 1);
}

TEST_F(RefArrayTest, CopyAddsReferencesAndDestructionReleases)
{
	Item* a = make(1);
	{
		RefArray<Item> array;
		array.push_back(a);
		array.push_back(nullptr);
		RefArray<Item> copy(array);
		EXPECT_EQ(copy.size(), 2u);
		// A copy is sized to its contents: 2 slots, although the source has grown to 32.
		EXPECT_EQ(copy.capacity(), 2u);
		EXPECT_EQ(a->getReferenceCount(), 3);

		RefArray<Item> assigned;
		assigned = copy;
		// The four holders are the fixture, array, copy and assigned; leaving the block releases
		// the last three.
		EXPECT_EQ(a->getReferenceCount(), 4);
	}
	EXPECT_EQ(a->getReferenceCount(), 1);
}

TEST_F(RefArrayTest, SlotAssignmentAndRefFromSlot)
{
	RefArray<Item> array(2);
	Item* a = make(1);
	Item* b = make(2);
	array[0] = a;
	array[1] = a;
	EXPECT_EQ(a->getReferenceCount(), 3);
	// Storing into a slot releases what it held before, so a drops from 3 to 2.
	array[1] = b;
	EXPECT_EQ(a->getReferenceCount(), 2);

	// Makes a reference of its own, so b is held by the fixture, the slot and this variable.
	Ref<Item> fromSlot = array[1];
	EXPECT_EQ(fromSlot.ptr(), b);
	EXPECT_EQ(b->getReferenceCount(), 3);
	EXPECT_EQ(array[0]->id, 1);

	// Assigning a slot to itself must neither drop nor add a reference.
	array[0] = array[0];
	EXPECT_EQ(a->getReferenceCount(), 2);
}

TEST_F(RefArrayTest, IteratorIncrementReturnsNewPosition)
{
	RefArray<Item> array;
	array.push_back(make(1));
	array.push_back(make(2));
	RefArray<Item>::iterator it = array.begin();
	RefArray<Item>::iterator moved = ++it;
	EXPECT_EQ((*moved)->id, 2);
	++it;
	EXPECT_EQ(it, array.end());
	// The copy taken earlier does not follow when the other iterator moves on.
	EXPECT_EQ(moved, array.begin() + 1);
}

TEST_F(RefArrayTest, ReserveBeyondLimitReportsItemsAndKeepsArray)
{
	// In this style the child process runs the test again from the start up to the statement that
	// should exit, so the array is rebuilt there.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	RefArray<Item> array;
	array.push_back(make(1));
	// The death tests' children run with abort, whatever this process runs with.
	EXPECT_EXIT((setenv("KORVANE_ASSERT", "abort", 1), array.reserve(1u << 30)), testing::ExitedWithCode(3),
		"\"items\"");
	// The variable is set inside the statement, so it changes only the child. The largest 32-bit
	// size would also wrap around if it were rounded up to a multiple of 32.
	EXPECT_EXIT((setenv("KORVANE_ASSERT", "abort", 1), array.resize(0xffffffffu)), testing::ExitedWithCode(3),
		"\"items\"");

	std::string output;
	{
		// In this mode a failed check is reported and the call returns, so the same two requests
		// can run in this process and the array can be examined afterwards.
		test::AssertTestMode mode("continue");
		testing::internal::CaptureStderr();
		array.reserve(1u << 30);
		array.resize(0xffffffffu);
		// An ordinary append after the refused requests shows that the array is still usable; it
		// needs no growth, so the capacity stays at 32.
		array.push_back(make(2));
		output = testing::internal::GetCapturedStderr();
	}
	EXPECT_NE(output.find("\"items\""), std::string::npos);
	EXPECT_EQ(array.size(), 2u);
	EXPECT_EQ(array.capacity(), 32u);
	EXPECT_EQ(ids(array), (std::vector<int>{ 1, 2 }));
}

}
