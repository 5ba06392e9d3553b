/*
 * Checks ActionValue: how each kind converts to number, boolean and text, how copies share text
 * and objects, how primitives are boxed, and how floats are cut to integers. The conversion checks
 * run over tables and name the failing entry in the message. The sharing checks read exact
 * reference counts, so every living copy, including a local one, is part of the expected number.
 */
#include <cmath>
#include <thread>
#include <vector>
#include <limits>
#include <gtest/gtest.h>
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/ActionValue.h"
#include "Flash/Action/Classes/Boolean.h"
#include "Flash/Action/Classes/Number.h"
#include "Flash/Action/Classes/String.h"

using namespace korvane;
using namespace korvane::flash;

namespace
{

const float c_nan = std::numeric_limits<float>::quiet_NaN();

// The text is compared exactly. 99.99999f is stored as about 99.9999924 and so prints as
// 99.999992; 0.9999999f rounds up into the whole part and loses its decimals. Minus zero prints
// without a sign, but a tiny negative number that rounds to zero keeps it, as "-0".
struct NumberText
{
	float number;
	const wchar_t* text;
};

// Fixed point, at most six decimals, the seventh rounding the sixth half up, never an exponent.
const NumberText c_numberTexts[] = {
	{ 0.0f, L"0" },
	{ -0.0f, L"0" },
	{ 1.0f, L"1" },
	{ -2.5f, L"-2.5" },
	{ 0.1f, L"0.1" },
	{ 0.05f, L"0.05" },
	{ 1.0f / 3.0f, L"0.333333" },
	{ 3.14159265f, L"3.141593" },
	{ 99.99999f, L"99.999992" },
	{ 0.9999999f, L"1" },
	{ 0.0000005f, L"0.000001" },
	{ 0.0000004f, L"0" },
	{ -0.0000001f, L"-0" },
	{ 1000000000.0f, L"1000000000" },
	{ 123456.0f, L"123456" },
	{ -7.25f, L"-7.25" },
};

TEST(ActionValueTest, NumbersPrintInFixedPointWithAtMostSixDecimals)
{
	for (const NumberText& entry : c_numberTexts)
	{
		EXPECT_EQ(ActionValue(entry.number).asString(), entry.text) << entry.text;
		// Converting to a string value must give the same text as asking for the text directly.
		EXPECT_EQ(ActionValue(entry.number).toString().getWideString(), entry.text) << entry.text;
	}
}

// One value with the results expected from asNumber, asBoolean and asString; name only labels a
// failure.
struct Conversion
{
	const char* name;
	ActionValue value;
	float number;
	bool boolean;
	const wchar_t* text;
};

TEST(ActionValueTest, ConversionTables)
{
	// Strings are not parsed: "1" and "5" both give the number 0. Just the exact text "true" is
	// true as a boolean, while "True" and "true " with a blank are false, as is the text "1".
	const Conversion conversions[] = {
		{ "undefined", ActionValue(), 0.0f, false, L"undefined" },
		{ "null", ActionValue(nullptr), 0.0f, false, L"null" },
		{ "true", ActionValue(true), 1.0f, true, L"true" },
		{ "false", ActionValue(false), 0.0f, false, L"false" },
		{ "number 0", ActionValue(0.0f), 0.0f, false, L"0" },
		{ "number -0", ActionValue(-0.0f), -0.0f, false, L"0" },
		{ "number 2.5", ActionValue(2.5f), 2.5f, true, L"2.5" },
		{ "string 1", ActionValue(L"1"), 0.0f, false, L"1" },
		{ "string 5", ActionValue(std::wstring(L"5")), 0.0f, false, L"5" },
		{ "string true", ActionValue(L"true"), 0.0f, true, L"true" },
		{ "string True", ActionValue(L"True"), 0.0f, false, L"True" },
		{ "string true with blank", ActionValue(L"true "), 0.0f, false, L"true " },
		{ "string empty", ActionValue(L""), 0.0f, false, L"" },
		{ "string false", ActionValue(L"false"), 0.0f, false, L"false" },
		{ "object", ActionValue(Ref<ActionObject>(new ActionObject())), 0.0f, true, L"object (korvane.flash.ActionObject)" },
	};
	for (const Conversion& entry : conversions)
	{
		// Minus zero compares equal to zero, so the sign in the "number -0" entry is not really
		// tested by this line.
		EXPECT_EQ(entry.value.asNumber(), entry.number) << entry.name;
		EXPECT_EQ(entry.value.asBoolean(), entry.boolean) << entry.name;
		EXPECT_EQ(entry.value.asString(), entry.text) << entry.name;
		EXPECT_EQ(entry.value.toNumber().getType(), ActionValue::AvtNumber) << entry.name;
		EXPECT_EQ(entry.value.toBoolean().getBoolean(), entry.boolean) << entry.name;
	}
}

TEST(ActionValueTest, NanIsTrueAndMinusZeroIsFalse)
{
	// This agrees with a comparison against zero: NaN differs from 0, minus zero does not.
	EXPECT_TRUE(ActionValue(c_nan).asBoolean());
	EXPECT_FALSE(ActionValue(-0.0f).asBoolean());
	EXPECT_EQ(ActionValue(-0.0f).asString(), L"0");
}

TEST(ActionValueTest, DefaultIsUndefined)
{
	const ActionValue value;
	EXPECT_EQ(value.getType(), ActionValue::AvtUndefined);
	EXPECT_EQ(value.asString(), L"undefined");
	EXPECT_EQ(value.asNumber(), 0.0f);
	EXPECT_FALSE(value.asBoolean());
	// Undefined has nothing to box, so the reference is empty, as it is for null.
	EXPECT_FALSE(value.asObject());
}

TEST(ActionValueTest, TextStopsAtTheFirstZero)
{
	// The explicit length 5 is needed to get the zero and the "cd" into the string at all; the
	// value then keeps only the part before the zero.
	const std::wstring text(L"ab\0cd", 5);
	EXPECT_EQ(ActionValue(text).getWideString(), L"ab");
	EXPECT_EQ(ActionValue(L"").getWideString(), L"");
}

TEST(ActionValueTest, CopiesShareOneText)
{
	ActionValue first(L"shared");
	EXPECT_EQ(first.getStringShareCount(), 1);
	{
		ActionValue a(first);
		ActionValue b = first;
		ActionValue c;
		c = b;
		// first, a, b and c make four. The equal pointers show that neither construction nor
		// assignment copied the characters.
		EXPECT_EQ(first.getStringShareCount(), 4);
		EXPECT_EQ(c.getString(), first.getString());
	}
	EXPECT_EQ(first.getStringShareCount(), 1);
	EXPECT_EQ(first.getWideString(), L"shared");

	// Self-assignment must not release the text before taking it again: with a count of 1 that
	// would free it under the value being assigned.
	first = first;
	EXPECT_EQ(first.getStringShareCount(), 1);
	EXPECT_EQ(first.getWideString(), L"shared");
}

// The four threads together take and release the one count 800000 times. A lost update would leave
// it off 1, or free the text while others still use it, so the counting has to be atomic.
TEST(ActionValueTest, ShareCountSurvivesCopiesOnSeveralThreads)
{
	const ActionValue source(L"contended");
	std::vector<std::thread> threads;
	for (int32_t t = 0; t < 4; ++t)
	{
		// Capturing by reference makes all threads work on the same count, and it is valid because
		// they are joined before source is destroyed.
		threads.emplace_back([&source] {
			for (int32_t i = 0; i < 100000; ++i)
			{
				ActionValue copy(source);
				ActionValue other;
				other = copy;
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(source.getStringShareCount(), 1);
	EXPECT_EQ(source.getWideString(), L"contended");
}

TEST(ActionValueTest, StuckShareCountNeverFreesTheText)
{
	// The empty text is shared by every empty string and kept at the stuck count.
	const ActionValue empty(L"");
	// The largest int32 serves as a mark that means "do not count": copies leave it as it is, so
	// it cannot overflow, and releases never bring it to zero.
	const int32_t stuck = empty.getStringShareCount();
	EXPECT_EQ(stuck, std::numeric_limits<int32_t>::max());
	{
		ActionValue copy(empty);
		ActionValue another(std::wstring{});
		EXPECT_EQ(copy.getString(), another.getString());
		EXPECT_EQ(empty.getStringShareCount(), stuck);
	}
	EXPECT_EQ(empty.getStringShareCount(), stuck);
	EXPECT_EQ(empty.getWideString(), L"");
}

TEST(ActionValueTest, AssignmentReleasesTheOldContent)
{
	Ref<ActionObject> object(new ActionObject());
	ActionValue value{ object };
	// One reference belongs to the local Ref and one to the value.
	EXPECT_EQ(object->getReferenceCount(), 2);
	value = ActionValue(1.0f);
	EXPECT_EQ(object->getReferenceCount(), 1);

	ActionValue text(L"x");
	ActionValue other(text);
	// Switching from text to an object has to give up the one and take the other: the text goes
	// from 2 shares to 1 and the object from 1 reference to 2.
	other = ActionValue(object);
	EXPECT_EQ(text.getStringShareCount(), 1);
	EXPECT_EQ(object->getReferenceCount(), 2);
}

TEST(ActionValueTest, BoxingMakesANewObjectEveryTime)
{
	const ActionValue number(4.5f);
	Ref<ActionObject> a = number.asObject();
	Ref<ActionObject> b = number.asObject();
	ASSERT_TRUE(a && b);
	// Two boxes of one number are different objects, so a member set on one box would not be seen
	// through the next.
	EXPECT_NE(a.ptr(), b.ptr());
	ASSERT_TRUE(checkedCast<Number>(a.ptr()));
	EXPECT_EQ(checkedCast<Number>(a.ptr())->get(), 4.5f);

	Ref<ActionObject> boxedBoolean = ActionValue(true).asObject();
	ASSERT_TRUE(checkedCast<Boolean>(boxedBoolean.ptr()));
	EXPECT_TRUE(checkedCast<Boolean>(boxedBoolean.ptr())->get());
	// A boxed boolean keeps the object text; a boxed string gives its text back.
	EXPECT_EQ(ActionValue(boxedBoolean).asString(), L"object (korvane.flash.Boolean)");

	Ref<ActionObject> boxedString = ActionValue(L"text").asObject();
	ASSERT_TRUE(checkedCast<String>(boxedString.ptr()));
	EXPECT_EQ(ActionValue(boxedString).asString(), L"text");

	EXPECT_FALSE(ActionValue(nullptr).asObject());
	// A value that already holds an object is not boxed; the same object comes back.
	Ref<ActionObject> object(new ActionObject());
	EXPECT_EQ(ActionValue(object).asObject().ptr(), object.ptr());
}

TEST(ActionValueTest, GetFunctionIsEmptyForOtherObjects)
{
	EXPECT_FALSE(ActionValue(Ref<ActionObject>(new ActionObject())).getFunction());
	EXPECT_FALSE(ActionValue(L"f").getFunction());
	EXPECT_FALSE(ActionValue().getFunction());
}

TEST(ActionValueTest, TruncationTowardZero)
{
	// The two widths treat excess differently. 3e9 is held at 2147483647 in 32 bits but fits in
	// 64; infinity and 1e19 are held at the limit in 32 bits, yet give 0 in 64. NaN gives 0 in
	// both.
	struct Case { float value; int32_t int32; int64_t int64; };
	const Case cases[] = {
		{ 1.9f, 1, 1 },
		{ -1.9f, -1, -1 },
		{ -0.5f, 0, 0 },
		{ c_nan, 0, 0 },
		{ 3e9f, 2147483647, 3000000000LL },
		{ -3e9f, -2147483647 - 1, -3000000000LL },
		{ std::numeric_limits<float>::infinity(), 2147483647, 0 },
		{ 1e19f, 2147483647, 0 },
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ(truncateToInt32(c.value), c.int32) << c.value;
		EXPECT_EQ(truncateToInt64(c.value), c.int64) << c.value;
	}
}

}
