/*
 * Pins down what the string methods give for ordinary arguments, including where they depart from
 * what a script author would expect. The fixture calls a method on a boxed text and turns the
 * result into a plain wide string, so that a test compares texts; a result of the wrong kind
 * becomes a text in parentheses and fails the comparison without a crash. Splitting is also
 * compared with a simple reference written in the test, over many short inputs.
 */
#include <cmath>
#include <gtest/gtest.h>
#include "Flash/Action/Classes/Array.h"
#include "Flash/Action/Classes/AsString.h"
#include "Flash/Action/Classes/String.h"
#include "ActionTestUtilities.h"
#include "Common/TwoLetterTexts.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::test;

namespace
{

class StringClassTest : public ::testing::Test
{
protected:
	//! text.name(args...) as a script calls it on a primitive string: through a new box.
	ActionValue call(const wchar_t* textValue, const wchar_t* name, std::vector<ActionValue> args = {})
	{
		const Ref<ActionObject> box = ActionValue(textValue).asObject();
		return callMethod(context, box, name, std::move(args));
	}

	//! The text of a result that must be a String object.
	static std::wstring object(const ActionValue& value)
	{
		const String* box = checkedCast<String>(static_cast<Object*>(value.getObject()));
		return box ? box->get() : L"(no String object)";
	}

	//! The text of a result that must be a primitive string.
	static std::wstring primitive(const ActionValue& value)
	{
		return value.isString() ? value.getWideString() : L"(no string)";
	}

	// Writes an array as its size, a colon and each element in brackets, such as "2:[a][b,c]". The
	// size tells two pieces apart from one piece that itself contains brackets, and an element
	// that is not a primitive string shows up as "(no string)".
	static std::wstring pieces(const ActionValue& value)
	{
		const Array* array = checkedCast<Array>(static_cast<Object*>(value.getObject()));
		if (!array)
			return L"(no array)";
		std::wstring text = std::to_wstring(array->size()) + L":";
		for (const ActionValue& element : array->getElements())
			text += L"[" + primitive(element) + L"]";
		return text;
	}

	// Made anew for each test, as the framework constructs a fixture object per test.
	Ref<ActionContext> context = makeContext();
};

TEST_F(StringClassTest, CharAtAndCharCodeAt)
{
	// The index is truncated, so 1.9 gives "b". The string "1" is not converted to a number: it
	// counts as 0 and gives "a", as does a missing index.
	EXPECT_EQ(object(call(L"abc", L"charAt", { number(1.0f) })), L"b");
	EXPECT_EQ(object(call(L"abc", L"charAt", { number(3.0f) })), L"");
	EXPECT_EQ(object(call(L"abc", L"charAt", { number(-1.0f) })), L"");
	EXPECT_EQ(object(call(L"abc", L"charAt", { text(L"1") })), L"a");
	EXPECT_EQ(object(call(L"abc", L"charAt", { number(1.9f) })), L"b");
	EXPECT_EQ(object(call(L"abc", L"charAt")), L"a");

	EXPECT_EQ(call(L"abc", L"charCodeAt", { number(0.0f) }).asNumber(), 97.0f);
	// Outside the text charCodeAt gives NaN where charAt gives a String object, so the two need
	// different checks.
	EXPECT_TRUE(std::isnan(call(L"abc", L"charCodeAt", { number(3.0f) }).asNumber()));
	EXPECT_TRUE(std::isnan(call(L"abc", L"charCodeAt", { number(-1.0f) }).asNumber()));
}

TEST_F(StringClassTest, FromCharCode)
{
	// 65.7 is truncated to 65, and 65 + 65536 is reduced modulo 65536 to 65. The second argument
	// is ignored: one call makes one character.
	EXPECT_EQ(object(call(L"", L"fromCharCode", { number(65.7f) })), L"A");
	EXPECT_EQ(object(call(L"", L"fromCharCode", { number(65.0f + 65536.0f) })), L"A");
	EXPECT_EQ(object(call(L"", L"fromCharCode", { number(65.0f), number(66.0f) })), L"A");
	// 3e9 exceeds the signed 32-bit range and therefore counts as 0. Plain reduction modulo 65536
	// would give 0x5E00 instead.
	EXPECT_EQ(object(call(L"", L"fromCharCode", { number(3e9f) })), std::wstring(1, L'\0'));
	// Reached on the class object too, whatever its "this".
	EXPECT_EQ(object(callMethod(context, AsString::getInstance(), L"fromCharCode", { number(66.0f) })), L"B");
}

TEST_F(StringClassTest, Substrings)
{
	struct Case { const wchar_t* method; std::vector<ActionValue> args; const wchar_t* result; };
	// substring does not swap its arguments as ECMAScript does: from 3 to 1 it reads to the end
	// and gives "lo", not "el". The second argument of substr is a count and that of slice an end,
	// so 1 and 3 give "ell" and "el". A count of -1 wraps to 4294967295 and takes the rest. A
	// start of -2 wraps likewise and lies beyond the text; it is not counted from the end.
	const Case cases[] = {
		{ L"substring", { number(1.0f), number(3.0f) }, L"el" },
		{ L"substring", { number(3.0f), number(1.0f) }, L"lo" },
		{ L"substr", { number(1.0f), number(3.0f) }, L"ell" },
		{ L"substr", { number(1.0f), number(-1.0f) }, L"ello" },
		{ L"slice", { number(2.0f) }, L"llo" },
		{ L"slice", { number(1.0f), number(3.0f) }, L"el" },
		{ L"substr", { number(5.0f), number(2.0f) }, L"" },
		// Starts beyond the text, negative ones included, give the empty text.
		{ L"substr", { number(6.0f), number(2.0f) }, L"" },
		{ L"substring", { number(100.0f), number(200.0f) }, L"" },
		{ L"slice", { number(-2.0f) }, L"" },
		{ L"substr", { number(1e10f), number(1.0f) }, L"" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(primitive(call(L"hello", c.method, c.args)), c.result) << c.method << L" " << c.result;
	// Without arguments slice gives undefined, not the whole text.
	EXPECT_TRUE(call(L"hello", L"slice").isUndefined());
}

TEST_F(StringClassTest, ConcatCaseAndValues)
{
	// Arguments are turned into text and appended in order: 1 becomes "1" and true becomes "true".
	EXPECT_EQ(primitive(call(L"a", L"concat", { number(1.0f), ActionValue(true) })), L"a1true");
	EXPECT_EQ(primitive(call(L"a", L"concat")), L"a");
	EXPECT_EQ(object(call(L"a\u00e4z", L"toUpperCase")), L"A\u00e4Z");
	EXPECT_EQ(object(call(L"A\u00c4Z", L"toLowerCase")), L"a\u00c4z");
	EXPECT_EQ(primitive(call(L"v", L"valueOf")), L"v");
	// Undefined even though "b" is in the text, so a script cannot tell a hit from a miss.
	EXPECT_TRUE(call(L"abc", L"indexOf", { text(L"b") }).isUndefined());
	EXPECT_TRUE(call(L"abc", L"lastIndexOf", { text(L"b") }).isUndefined());

	const Ref<ActionObject> box = ActionValue(L"same").asObject();
	// Compares pointers: toString gives back the very box it was called on, not a copy and not a
	// primitive string.
	EXPECT_EQ(callMethod(context, box, L"toString").getObject(), box.ptr());
}

TEST_F(StringClassTest, Split)
{
	struct Case { const wchar_t* input; std::vector<ActionValue> args; const wchar_t* result; };
	// Empty pieces are dropped, so "a,,b," gives two. The limit counts the pieces cut before the
	// rest is added whole: with 1, "a,b,c" gives "a" and "b,c". With 0 the first delimiter is
	// still used up, so ",a,b" leaves the single piece "a,b". Without a delimiter the array is
	// empty, while an undefined one splits at the word "undefined".
	const Case cases[] = {
		{ L"a,b,c", { text(L",") }, L"3:[a][b][c]" },
		{ L"a,,b,", { text(L",") }, L"2:[a][b]" },
		{ L"a,b", { text(L",") }, L"2:[a][b]" },
		{ L"abc", { text(L",") }, L"1:[abc]" },
		{ L"", { text(L",") }, L"0:" },
		{ L"a,b,c", { text(L","), number(2.0f) }, L"3:[a][b][c]" },
		{ L"a,b,c", { text(L","), number(1.0f) }, L"2:[a][b,c]" },
		{ L"a,b,c", { text(L","), number(0.0f) }, L"2:[a][b,c]" },
		{ L",a,b", { text(L","), number(0.0f) }, L"1:[a,b]" },
		{ L"ab", { text(L"abc") }, L"1:[ab]" },
		{ L"a,b", {}, L"0:" },
		{ L"xundefinedy", { ActionValue() }, L"2:[x][y]" },
		{ L"abc", { text(L"") }, L"1:[abc]" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(pieces(call(c.input, L"split", c.args)), c.result) << c.input << L" " << c.result;
}

/*! Splits of every short text over "ab" at every short delimiter, with and without a limit, give
 * what a plain walk gives that compares the delimiter at each position: overlapping occurrences
 * are found from the left, one after the other. Surrogate halves are code units like any other.
 */
TEST_F(StringClassTest, SplitAgreesWithAPlainWalk)
{
	// The reference writes its result in the form of pieces, so the two can be compared as texts.
	// For "abab" split at "b" with limit 0 it cuts "a", finds the count of 1 past the limit and
	// adds the rest: "2:[a][ab]".
	const auto plainSplit = [](const std::wstring& text, const std::wstring& delimiter, uint32_t limit) {
		std::wstring result;
		uint32_t count = 0;
		const auto add = [&](const std::wstring& piece) {
			result += L"[" + piece + L"]";
			++count;
		};
		// Has to come before the walk: an empty delimiter would match at each position without
		// moving it on, and the loop would not end.
		if (delimiter.empty())
		{
			if (!text.empty())
				add(text);
			return std::to_wstring(count) + L":" + result;
		}
		size_t start = 0;
		size_t position = 0;
		while (position < text.size())
		{
			// Near the end compare takes what is left of the text, which is shorter than the
			// delimiter and so unequal; nothing is read past the end.
			if (text.compare(position, delimiter.size(), delimiter) != 0)
			{
				++position;
				continue;
			}
			if (position > start)
				add(text.substr(start, position - start));
			// Jumps over the whole delimiter, so occurrences do not overlap: "aaa" at "aa" matches
			// at 0 and leaves one "a".
			start = position = position + delimiter.size();
			if (count >= limit)
				break;
		}
		// After a delimiter at the very end start equals the size, and no empty piece is added.
		if (start < text.size())
			add(text.substr(start));
		return std::to_wstring(count) + L":" + result;
	};
	// The reference gets the limit of -1 as 0xffffffff spelt out, because converting a negative
	// float to an unsigned integer is undefined in C++.
	korvane::test::forEachTwoLetterText(0, 3, [&](const std::wstring& delimiter) {
		korvane::test::forEachTwoLetterText(0, 7, [&](const std::wstring& input) {
			// A limit of -1 is taken modulo 2^32: no limit.
			for (float limit : { 0.0f, 1.0f, 2.0f, -1.0f })
				EXPECT_EQ(pieces(call(input.c_str(), L"split", { text(delimiter.c_str()), number(limit) })),
					plainSplit(input, delimiter, limit < 0.0f ? 0xffffffffu : uint32_t(limit)))
					<< input << L" / " << delimiter << L" / " << limit;
		});
	});

	const wchar_t* pairs = L"x\xd83d\xde00y\xd83d\xde00\xd83d\xde00z";
	EXPECT_EQ(pieces(call(pairs, L"split", { text(L"\xd83d") })), L"4:[x][\xde00y][\xde00][\xde00z]");
	EXPECT_EQ(pieces(call(pairs, L"split", { text(L"\xde00\xd83d") })), L"2:[x\xd83d\xde00y\xd83d][\xde00z]");
}

TEST_F(StringClassTest, Construct)
{
	EXPECT_EQ(object(AsString::getInstance()->construct(context, ActionValueArray())), L"");
	std::vector<ActionValue> x{ text(L"x"), text(L"ignored") };
	EXPECT_EQ(object(AsString::getInstance()->construct(context, ActionValueArray(x.data(), 2))), L"x");
}

TEST_F(StringClassTest, MethodsOnSomethingElseYieldUndefined)
{
	ActionValue prototype;
	ASSERT_TRUE(AsString::getInstance()->getLocalMember(L"prototype", prototype));
	Ref<ActionObject> plain(new ActionObject());
	// indexOf and lastIndexOf are left out, as they give undefined on a string too and would show
	// nothing here.
	for (const wchar_t* name : { L"charAt", L"charCodeAt", L"concat", L"slice", L"split", L"substr", L"substring",
		L"toLowerCase", L"toString", L"toUpperCase", L"valueOf" })
	{
		Ref<ActionFunction> method = memberFunction(prototype.getObject(), name);
		ASSERT_TRUE(method) << name;
		// The methods are taken from the prototype and called with a plain object as "this", which
		// has no text to work on.
		EXPECT_TRUE(callFunction(context, method, plain, { number(1.0f), number(1.0f) }).isUndefined()) << name;
	}
}

}
