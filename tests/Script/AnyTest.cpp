/*
 * Checks the script value type Any: what each kind of value converts to, how copied text outlives
 * its first owner, and how object values count references and take their holders from a fixed
 * pool. The conversions are one table run through one loop. The ownership tests read a door's
 * reference count, or the number of doors alive, before a scope and compare differences after it,
 * so they do not depend on the absolute numbers; the pool test does the same with the free count
 * of the shared pool.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>
#include "Core/Misc/String.h"
#include "Script/Any.h"
#include "Script/AnyRefPool.h"
#include "ScriptTestClasses.h"

using namespace korvane;
using namespace korvane::script;
using namespace korvane::script::test;

namespace
{

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// One row holds a value, its type and the expected answer of each getter. There is no column for
// getObject: no row holds an object, so the loop expects null for all of them.
struct Conversion
{
	const char* label;
	Any value;
	Any::Type type;
	bool boolean;
	int32_t integer;
	float real;
	std::wstring text;
};

}

TEST(AnyTest, ConversionsOfEveryKind)
{
	const float huge = 1e30f;
	// Fractions are cut toward zero, so 3.9 gives 3 and -3.9 gives -3. Text that is no number
	// gives integer 0 but float NaN, and a null object keeps its type while converting like void.
	const Conversion cases[] = {
		{ "void", Any(), Any::AtVoid, false, 0, 0.0f, L"" },
		{ "true", Any(true), Any::AtBoolean, true, 1, 1.0f, L"true" },
		{ "false", Any(false), Any::AtBoolean, false, 0, 0.0f, L"false" },
		{ "-7", Any(int32_t(-7)), Any::AtInteger, true, -7, -7.0f, L"-7" },
		{ "0", Any(int32_t(0)), Any::AtInteger, false, 0, 0.0f, L"0" },
		{ "3.9", Any(3.9f), Any::AtFloat, true, 3, 3.9f, core::toString(3.9f) },
		{ "-3.9", Any(-3.9f), Any::AtFloat, true, -3, -3.9f, core::toString(-3.9f) },
		{ "0.0", Any(0.0f), Any::AtFloat, false, 0, 0.0f, core::toString(0.0f) },
		{ "string 12", Any(L"12"), Any::AtString, true, 12, 12.0f, L"12" },
		{ "string 1.9", Any(L"1.9"), Any::AtString, true, 1, 1.9f, L"1.9" },
		{ "string abc", Any(L"abc"), Any::AtString, false, 0, NaN, L"abc" },
		{ "empty string", Any(std::wstring()), Any::AtString, false, 0, NaN, L"" },
		{ "null object", Any(static_cast<Object*>(nullptr)), Any::AtObject, false, 0, 0.0f, L"" },
		// Scripts hand in any number: beyond the integer range the nearest end, NaN as 0.
		{ "huge", Any(huge), Any::AtFloat, true, std::numeric_limits<int32_t>::max(), huge, core::toString(huge) },
		{ "-huge", Any(-huge), Any::AtFloat, true, std::numeric_limits<int32_t>::min(), -huge, core::toString(-huge) },
		{ "NaN", Any(NaN), Any::AtFloat, true, 0, NaN, core::toString(NaN) },
		{ "infinity", Any(std::numeric_limits<float>::infinity()), Any::AtFloat, true, std::numeric_limits<int32_t>::max(),
			std::numeric_limits<float>::infinity(), core::toString(std::numeric_limits<float>::infinity()) },
	};
	for (const Conversion& c : cases)
	{
		SCOPED_TRACE(c.label);
		EXPECT_EQ(c.type, c.value.getType());
		EXPECT_EQ(c.boolean, c.value.getBoolean());
		EXPECT_EQ(c.integer, c.value.getInteger());
		// NaN compares unequal to itself, so EXPECT_EQ would fail even on the right answer.
		if (std::isnan(c.real))
			EXPECT_TRUE(std::isnan(c.value.getFloat()));
		else
			EXPECT_EQ(c.real, c.value.getFloat());
		EXPECT_EQ(c.text, c.value.getWideString());
		EXPECT_EQ(nullptr, c.value.getObject().ptr());
	}
}

TEST(AnyTest, TextKeepsUtf16UnitsAndSurrogatePairs)
{
	// 0xD83D and 0xDE00 are the two halves of one character; the six units must come back one by
	// one, neither joined nor replaced.
	const std::wstring text = { L'a', wchar_t(0xE9), wchar_t(0x4E2D), wchar_t(0xD83D), wchar_t(0xDE00), L'z' };
	const Any value(text);
	EXPECT_EQ(text, value.getWideString());
	const Any copy = value;
	EXPECT_EQ(text, copy.getWideString());
}

TEST(AnyTest, SharedTextOutlivesAnyOrderOfRelease)
{
	std::mt19937 random(7);
	for (int round = 0; round < 20; ++round)
	{
		std::vector<Any> copies;
		{
			const Any original(std::wstring(L"shared text"));
			for (int i = 0; i < 10; ++i)
				copies.push_back(original);
		}
		std::shuffle(copies.begin(), copies.end(), random);
		while (!copies.empty())
		{
			for (const Any& copy : copies)
				EXPECT_EQ(L"shared text", copy.getWideString());
			copies.pop_back();
		}
	}
}

TEST(AnyTest, MoreCopiesThanTheShareCountHoldsGetBuffersOfTheirOwn)
{
	const Any original(std::wstring(L"many"));
	std::vector<Any> copies(70000, original);
	for (size_t i = 0; i < copies.size(); i += 4999)
		EXPECT_EQ(L"many", copies[i].getWideString());
	// A share count that had wrapped round could reach zero too early here and free the text under
	// the original.
	copies.clear();
	EXPECT_EQ(L"many", original.getWideString());
}

TEST(AnyTest, SelfAssignmentLeavesTextAndObjectsAlone)
{
	Ref<Door> door = new Door(L"front");
	const int32_t references = door->getReferenceCount();
	Any values[] = { Any(std::wstring(L"text")), Any(door.ptr()) };
	for (Any& value : values)
	{
		Any& alias = value;
		// An assignment that released the old content before taking the new would lose both here,
		// because they are the same.
		value = alias;
	}
	EXPECT_EQ(L"text", values[0].getWideString());
	EXPECT_EQ(door.ptr(), values[1].getObject().ptr());
	EXPECT_EQ(references + 1, door->getReferenceCount());
}

TEST(AnyTest, EachObjectValueHoldsOneReference)
{
	Ref<Door> door = new Door();
	const int32_t references = door->getReferenceCount();
	{
		Any first(door.ptr());
		EXPECT_EQ(Any::AtObject, first.getType());
		EXPECT_TRUE(first.getBoolean());
		EXPECT_EQ(references + 1, door->getReferenceCount());
		Any second = first;
		EXPECT_EQ(references + 2, door->getReferenceCount());
		EXPECT_EQ(door.ptr(), second.getObject().ptr());
		// A move hands the reference over: the count stays at two above the start and the source
		// becomes void.
		Any moved = std::move(second);
		EXPECT_TRUE(second.isVoid());
		EXPECT_EQ(references + 2, door->getReferenceCount());
		moved = Any(int32_t(3));
		EXPECT_EQ(references + 1, door->getReferenceCount());
	}
	EXPECT_EQ(references, door->getReferenceCount());
}

TEST(AnyTest, ObjectValueKeepsItsObjectAliveAlone)
{
	const int32_t alive = Door::getAliveCount();
	Any value;
	{
		Ref<Door> door = new Door();
		value = Any(door);
	}
	EXPECT_EQ(alive + 1, Door::getAliveCount());
	value = Any();
	EXPECT_EQ(alive, Door::getAliveCount());
}

TEST(AnyTest, PayloadHoldsAPointer)
{
	static_assert(sizeof(Any) >= sizeof(int32_t) + sizeof(void*), "pointers fit the payload");
	Ref<Door> door = new Door();
	const Any value(door.ptr());
	EXPECT_EQ(door.ptr(), value.getObjectPointer());
}

TEST(AnyTest, ExhaustedHolderPoolFallsBackToTheHeap)
{
	AnyRefPool& pool = AnyRefPool::getInstance();
	const uint32_t freeBefore = pool.getFreeCount();
	Ref<Door> door = new Door();
	const int32_t references = door->getReferenceCount();
	{
		std::vector<Any> values;
		values.reserve(AnyRefPool::Capacity + 8);
		for (uint32_t i = 0; i < AnyRefPool::Capacity + 8; ++i)
			values.emplace_back(door.ptr());
		// Even if the pool was wholly free at the start, eight of these values had to get their
		// holders elsewhere.
		EXPECT_EQ(0u, pool.getFreeCount());
		EXPECT_EQ(references + int32_t(AnyRefPool::Capacity + 8), door->getReferenceCount());
		for (const Any& value : values)
			EXPECT_EQ(door.ptr(), value.getObjectPointer());

		// A pooled holder given back is taken again before the heap.
		values.erase(values.begin());
		// The first value took its holder while the pool still had some, so a pooled one comes
		// back; giving back a heap holder would leave the count at 0.
		EXPECT_EQ(1u, pool.getFreeCount());
		values.emplace_back(door.ptr());
		EXPECT_EQ(0u, pool.getFreeCount());
	}
	EXPECT_EQ(freeBefore, pool.getFreeCount());
	EXPECT_EQ(references, door->getReferenceCount());
}
