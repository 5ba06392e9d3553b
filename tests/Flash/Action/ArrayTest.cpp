/*
 * Checks the script Array class by calling its methods the way native code does, with a context
 * but no interpreter. Arrays are built through the class's construct, methods are found by name
 * through callMethod, which reports a missing one as a failure, and contents are compared as
 * joined text. Native functions act as compare functions for sort. The tables build a fresh array
 * for each case, since many of the methods change the array they are called on.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/Array.h"
#include "Flash/Action/Classes/AsArray.h"
#include "ActionTestUtilities.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::test;

namespace
{

// A new fixture is created for each test, so each starts with its own context and an unused value
// pool.
class ArrayTest : public ::testing::Test
{
protected:
	//! An array of the values, as new Array(values...) makes it.
	Ref<Array> make(std::vector<ActionValue> values)
	{
		const ActionValue result = AsArray::getInstance()->construct(context, ActionValueArray(values.data(), uint32_t(values.size())));
		return Ref<Array>(checkedCast<Array>(static_cast<Object*>(result.getObject())));
	}

	// Makes one element per character, so "abc" gives the three elements a, b and c.
	Ref<Array> letters(const wchar_t* letters)
	{
		std::vector<ActionValue> values;
		for (const wchar_t* p = letters; *p; ++p)
			values.push_back(ActionValue(std::wstring(1, *p)));
		return make(values);
	}

	//! The elements joined with "|", so that element texts and boundaries are both visible.
	static std::wstring elements(const ActionValue& value)
	{
		// The text returned for anything that is not an Array makes a comparison fail readably
		// instead of following a null pointer. An empty array gives an empty text.
		const Array* array = checkedCast<Array>(static_cast<Object*>(value.getObject()));
		if (!array)
			return L"(no array)";
		return array->join(L"|");
	}

	Ref<ActionContext> context = makeContext();
};

TEST_F(ArrayTest, ConstructorTakesItsArgumentsAsElements)
{
	// A single number is an element and not a length: the array has size 1 and not 3.
	EXPECT_EQ(make({ number(3.0f) })->size(), 1u);
	EXPECT_EQ(make({ number(3.0f) })->join(L","), L"3");
	EXPECT_EQ(make({})->size(), 0u);
	EXPECT_EQ(make({ text(L"a"), text(L"b") })->size(), 2u);
}

TEST_F(ArrayTest, TextForms)
{
	Ref<Array> array = make({ number(1.0f), number(2.0f), number(3.0f) });
	// The text of the value separates with a comma and a blank, while the script methods toString
	// and join use a bare comma.
	EXPECT_EQ(ActionValue(array).asString(), L"1, 2, 3");
	EXPECT_EQ(callMethod(context, array, L"toString").asString(), L"1,2,3");
	EXPECT_EQ(callMethod(context, array, L"join").asString(), L"1,2,3");
	EXPECT_EQ(callMethod(context, array, L"join", { text(L" - ") }).asString(), L"1 - 2 - 3");
	// The separator is converted to text like any other value, so 1, 2 and 3 joined with 0.5 read
	// 1 0.5 2 0.5 3 without the blanks.
	EXPECT_EQ(callMethod(context, array, L"join", { number(0.5f) }).asString(), L"10.520.53");

	// An empty element at the start leaves no separator behind, but one at the end does. The text
	// form therefore cannot be used to count elements.
	EXPECT_EQ(make({ text(L""), text(L"a") })->toString(), L"a");
	EXPECT_EQ(make({ text(L"a"), text(L"") })->toString(), L"a, ");
	EXPECT_EQ(make({ ActionValue(), ActionValue(true) })->toString(), L"undefined, true");
	EXPECT_EQ(callMethod(context, make({}), L"join").asString(), L"");
}

TEST_F(ArrayTest, IndexNames)
{
	Ref<Array> array = letters(L"abc");
	ActionValue value;
	struct Case { const wchar_t* name; const wchar_t* element; };
	// A name is read as a leading integer, with blanks or a sign before it and other characters
	// after it accepted, so "1abc" and " 1" both mean index 1. Names without leading digits,
	// negative or too large indices, and the index just past the end find no element.
	const Case cases[] = {
		{ L"0", L"a" }, { L"2", L"c" }, { L"1abc", L"b" }, { L" 1", L"b" }, { L"+1", L"b" }, { L"-0", L"a" },
		{ L"3", nullptr }, { L"-1", nullptr }, { L"x1", nullptr }, { L"", nullptr }, { L"99999999999", nullptr },
	};
	for (const Case& c : cases)
	{
		const bool found = array->getMember(c.name, value);
		EXPECT_EQ(found, c.element != nullptr) << c.name;
		if (found && c.element)
		{
			EXPECT_EQ(value.asString(), c.element) << c.name;
		}
	}

	// Writing past the end makes a member; the length stays.
	array->setMember(L"5", text(L"x"));
	EXPECT_EQ(array->size(), 3u);
	ASSERT_TRUE(array->getMember(L"5", value));
	EXPECT_EQ(value.asString(), L"x");
	// pop takes the last element, c, and is not misled by the member called "5".
	EXPECT_EQ(callMethod(context, array, L"pop").asString(), L"c");
	EXPECT_EQ(array->size(), 2u);

	// An index inside the array replaces the element itself and creates no member.
	array->setMember(L"1", text(L"B"));
	EXPECT_EQ(array->join(L""), L"aB");
	// deleteMember never removes an element.
	EXPECT_FALSE(array->deleteMember(L"0"));
	EXPECT_EQ(array->size(), 2u);
}

TEST_F(ArrayTest, LengthIsAPropertyOnly)
{
	Ref<Array> array = letters(L"abcd");
	Ref<ActionFunction> getter;
	ASSERT_TRUE(array->getPropertyGetter(L"length", getter));
	ASSERT_TRUE(getter);
	EXPECT_EQ(callFunction(context, getter, array).asNumber(), 4.0f);
	Ref<ActionFunction> setter;
	// The property is found but its setter is empty, which makes the length read-only for scripts.
	ASSERT_TRUE(array->getPropertySetter(L"length", setter));
	EXPECT_FALSE(setter);
	ActionValue value;
	EXPECT_FALSE(array->getMember(L"length", value));
}

TEST_F(ArrayTest, PushPopShiftUnshiftReverseConcat)
{
	Ref<Array> array = letters(L"ab");
	// Only the first argument is appended and no new length is returned: ab becomes abc, and d is
	// dropped.
	EXPECT_TRUE(callMethod(context, array, L"push", { text(L"c"), text(L"d") }).isUndefined());
	EXPECT_EQ(array->join(L""), L"abc");
	EXPECT_EQ(callMethod(context, array, L"shift").asString(), L"a");
	// unshift, unlike push, takes all of its arguments, keeps their order and returns the new
	// length, here 2 + 2.
	EXPECT_EQ(callMethod(context, array, L"unshift", { text(L"x"), text(L"y") }).asNumber(), 4.0f);
	EXPECT_EQ(array->join(L""), L"xybc");
	// reverse works in place and returns the same array, not a copy.
	EXPECT_EQ(callMethod(context, array, L"reverse").getObject(), array.ptr());
	EXPECT_EQ(array->join(L""), L"cbyx");

	Ref<Array> empty = make({});
	EXPECT_TRUE(callMethod(context, empty, L"pop").isUndefined());
	EXPECT_TRUE(callMethod(context, empty, L"shift").isUndefined());
	EXPECT_EQ(empty->size(), 0u);
	// Without arguments push still appends one element, an undefined one.
	callMethod(context, empty, L"push");
	EXPECT_EQ(empty->size(), 1u);
	EXPECT_TRUE((*empty)[0].isUndefined());

	Ref<Array> zero = make({ number(0.0f) });
	EXPECT_EQ(elements(callMethod(context, zero, L"concat", { number(1.0f), number(2.0f) })), L"0|1|2");
	// Arrays among the arguments are single values.
	EXPECT_EQ(callMethod(context, zero, L"concat", { ActionValue(letters(L"ab")) }).getObject() != nullptr, true);
	const ActionValue nested = callMethod(context, zero, L"concat", { ActionValue(letters(L"ab")) });
	// The size is 2, the 0 and the nested array; had the array been spread into its elements it
	// would be 3.
	EXPECT_EQ(checkedCast<Array>(static_cast<Object*>(nested.getObject()))->size(), 2u);
	const ActionValue copy = callMethod(context, zero, L"concat");
	// concat without arguments is a way to copy: the elements are equal but the array is a new
	// one.
	EXPECT_NE(copy.getObject(), zero.ptr());
	EXPECT_EQ(elements(copy), L"0");
}

TEST_F(ArrayTest, Splice)
{
	// A negative start counts from the end, so -2 in abcd means c, and is held at 0 when it
	// reaches too far; a start past the end is held at the end. A count of -1 removes everything
	// from the start on, and a missing count removes nothing. Fractions are cut, so 1.5 and 2.9
	// act as 1 and 2.
	struct Case { const wchar_t* start; std::vector<ActionValue> args; const wchar_t* removed; const wchar_t* left; };
	const Case cases[] = {
		{ L"abc", { number(1.0f), number(1.0f) }, L"b", L"a|c" },
		{ L"ab", { number(1.0f), number(0.0f), text(L"x"), text(L"y") }, L"", L"a|x|y|b" },
		{ L"ab", { number(5.0f), number(0.0f), text(L"x") }, L"", L"a|b|x" },
		{ L"abcd", { number(-2.0f), number(1.0f) }, L"c", L"a|b|d" },
		{ L"abcd", { number(1.0f), number(-1.0f) }, L"b|c|d", L"a" },
		{ L"abcd", { number(1.5f), number(2.9f), text(L"z") }, L"b|c", L"a|z|d" },
		{ L"abcd", { number(2.0f), number(100.0f), text(L"z") }, L"c|d", L"a|b|z" },
		{ L"abc", { number(-10.0f), number(1.0f) }, L"a", L"b|c" },
		{ L"abc", { number(1.0f) }, L"", L"a|b|c" },
	};
	for (const Case& c : cases)
	{
		Ref<Array> array = letters(c.start);
		const ActionValue removed = callMethod(context, array, L"splice", c.args);
		EXPECT_EQ(elements(removed), c.removed) << c.start << L" " << c.left;
		EXPECT_EQ(array->join(L"|"), c.left) << c.start << L" " << c.left;
	}
}

TEST_F(ArrayTest, Slice)
{
	// Negative bounds count from the end: -2 of three elements starts at index 1, and an end of -1
	// stops before c. Bounds of plus or minus 3e9 do not fit in 32 bits and act as the limits of
	// the array. The text "1" converts to 0, so the whole array comes back.
	struct Case { std::vector<ActionValue> args; const wchar_t* result; };
	const Case cases[] = {
		{ { number(-2.0f) }, L"b|c" },
		{ { number(1.0f), number(2.0f) }, L"b" },
		{ {}, L"a|b|c" },
		{ { number(5.0f) }, L"" },
		{ { number(2.0f), number(1.0f) }, L"" },
		{ { number(-100.0f), number(-1.0f) }, L"a|b" },
		{ { number(-3e9f), number(3e9f) }, L"a|b|c" },
		{ { text(L"1") }, L"a|b|c" },
	};
	for (const Case& c : cases)
	{
		Ref<Array> array = letters(L"abc");
		EXPECT_EQ(elements(callMethod(context, array, L"slice", c.args)), c.result) << c.result;
		// In contrast to splice, the source array has to stay as it was.
		EXPECT_EQ(array->join(L"|"), L"a|b|c");
	}
}

// The compare function a - b, written natively as a script would.
void subtract(CallArgs& ca)
{
	// Both arguments are read without a check of their number, so this relies on sort always
	// passing a pair.
	ca.ret = ActionValue(ca.args[0].asNumber() - ca.args[1].asNumber());
}

TEST_F(ArrayTest, SortWithACompareFunction)
{
	Ref<Array> array = make({ number(3.0f), number(1.0f), number(10.0f), number(2.0f), number(-4.0f) });
	// The array is sorted in place and nothing is returned, so calls on the result cannot be
	// chained as with reverse.
	EXPECT_TRUE(callMethod(context, array, L"sort", { ActionValue(createNativeMethod(&subtract)) }).isUndefined());
	EXPECT_EQ(array->join(L","), L"-4,1,2,3,10");

	// A result of -0.5 truncates to 0: nothing precedes anything, the order stays.
	Ref<Array> halves = make({ number(0.5f), number(0.0f), number(1.0f) });
	// The plus sign turns the lambda, which captures nothing, into a plain function pointer that
	// createNativeMethod can take.
	callMethod(context, halves, L"sort", { ActionValue(createNativeMethod(+[](CallArgs& ca) { ca.ret = ActionValue(-0.5f); })) });
	EXPECT_EQ(halves->join(L","), L"0.5,0,1");

	// A boolean result counts as 1 or 0, a text as 0.
	Ref<Array> texts = make({ number(2.0f), number(1.0f) });
	callMethod(context, texts, L"sort", { ActionValue(createNativeMethod(+[](CallArgs& ca) { ca.ret = ActionValue(L"-1"); })) });
	EXPECT_EQ(texts->join(L","), L"2,1");
}

TEST_F(ArrayTest, SortWithoutAFunctionChangesNothing)
{
	Ref<Array> array = make({ number(3.0f), number(1.0f), number(2.0f) });
	callMethod(context, array, L"sort");
	EXPECT_EQ(array->join(L","), L"3,1,2");
	ActionValue numeric;
	ASSERT_TRUE(AsArray::getInstance()->getMember(L"NUMERIC", numeric));
	EXPECT_EQ(numeric.asNumber(), 2.0f);
	// NUMERIC is an ordinary number and not a function, so it is no reason to sort, and the order
	// stays.
	callMethod(context, array, L"sort", { numeric });
	EXPECT_EQ(array->join(L","), L"3,1,2");
	EXPECT_TRUE(callMethod(context, array, L"sortOn", { text(L"x") }).isUndefined());
	EXPECT_EQ(array->join(L","), L"3,1,2");
}

TEST_F(ArrayTest, SortTakesTwoPoolValuesInAll)
{
	Ref<Array> array = make({ number(5.0f), number(4.0f), number(3.0f), number(2.0f), number(1.0f) });
	// Sorting five elements needs several comparisons, yet the offset may rise by two only. One
	// pair of argument values has to be reused for all of them, or a long sort would use up the
	// pool.
	const int32_t before = context->getPool().getOffset();
	callMethod(context, array, L"sort", { ActionValue(createNativeMethod(&subtract)) });
	EXPECT_EQ(context->getPool().getOffset(), before + 2);
}

// A compare function that answers at random and changes the array it sorts.
struct Saboteur
{
	// A borrowed pointer; the Ref in the test keeps the array alive during the sort.
	Array* array = nullptr;
	uint32_t calls = 0;

	// Removes an element on every seventh call and adds one on every eleventh, so call 77 does
	// both. The answer is -1, 0 or 1 without regard to the arguments, so no order is consistent
	// with it.
	void compare(CallArgs& ca)
	{
		++calls;
		if (calls % 7 == 0 && array->size() > 0)
			array->pop();
		if (calls % 11 == 0)
			array->push(ActionValue(float(calls)));
		ca.ret = ActionValue(float(std::rand() % 3) - 1.0f);
	}
};

TEST_F(ArrayTest, InconsistentCompareFunctionStillEndsInsideTheArray)
{
	std::vector<ActionValue> values;
	for (int32_t i = 0; i < 200; ++i)
		values.push_back(number(float(i)));
	Ref<Array> array = make(values);
	// It has to outlive the sort, because the native method calls back into this object.
	Saboteur saboteur;
	saboteur.array = array;
	// A fixed seed repeats the same answers on each run with the same C library.
	std::srand(7);
	callMethod(context, array, L"sort", { ActionValue(createNativeMethod(&saboteur, &Saboteur::compare)) });
	EXPECT_EQ(array->size(), 200u);
	float sum = 0.0f;
	for (const ActionValue& value : array->getElements())
		sum += value.asNumber();
	// 0 to 199 add up to 19900, a whole number that a float holds exactly. Together with the size
	// it shows that the original elements are still there, and that what the compare function
	// popped or pushed has no effect on the result.
	EXPECT_EQ(sum, 19900.0f);
}

TEST_F(ArrayTest, MethodsAppliedToSomethingElseYieldUndefined)
{
	ActionValue prototype;
	ASSERT_TRUE(AsArray::getInstance()->getLocalMember(L"prototype", prototype));
	Ref<ActionObject> plain(new ActionObject());
	// Even an object with a member that looks like an element must not be taken for an array; the
	// last check makes sure that this member survived.
	plain->setMember(L"0", text(L"kept"));
	for (const wchar_t* name : { L"concat", L"join", L"pop", L"push", L"reverse", L"shift", L"slice", L"sort",
		L"splice", L"toString", L"unshift" })
	{
		Ref<ActionFunction> method = memberFunction(prototype.getObject(), name);
		ASSERT_TRUE(method) << name;
		// As Array.prototype.pop.call({}) would call it.
		EXPECT_TRUE(callMethod(context, method, L"call", { ActionValue(plain), number(1.0f) }).isUndefined()) << name;
		// The same holds when there is no self at all.
		EXPECT_TRUE(callFunction(context, method, nullptr, { number(1.0f) }).isUndefined()) << name;
	}
	Ref<ActionFunction> length;
	ASSERT_TRUE(prototype.getObject()->getPropertyGetter(L"length", length));
	EXPECT_TRUE(callFunction(context, length, plain).isUndefined());
	ActionValue kept;
	ASSERT_TRUE(plain->getLocalMember(L"0", kept));
	EXPECT_EQ(kept.asString(), L"kept");
}

TEST_F(ArrayTest, ElementsHoldTheirObjects)
{
	Ref<ActionObject> object(new ActionObject());
	{
		Ref<Array> array = make({ ActionValue(object) });
		// One reference is the local Ref, the other the element; the temporary vector handed to
		// make is gone by now.
		EXPECT_EQ(object->getReferenceCount(), 2);
	}
	// Leaving the block has released the array and its element. The flush makes the pool's values
	// undefined, so none of them can hold the object when it is counted.
	context->getPool().flush();
	EXPECT_EQ(object->getReferenceCount(), 1);
}

}
