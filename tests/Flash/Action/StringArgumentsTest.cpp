/*
 * Checks string methods with unusual numeric arguments, first from tables of chosen values and
 * then in a long random run. A table row holds the arguments and the result expected; the fixture
 * boxes a text, calls the method on the box through the script context and compares what comes
 * back. The kind of result counts as much as its text, because a boxed String object and a
 * primitive string of the same characters are different results. The random run has no expected
 * values and instead looks each result up in the text.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <gtest/gtest.h>
#include "Core/Math/Random.h"
#include "Flash/Action/Classes/Array.h"
#include "Flash/Action/Classes/AsString.h"
#include "Flash/Action/Classes/String.h"
#include "ActionTestUtilities.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::test;

// Index, count and code arguments that no well-made movie passes: negative, huge, not a number,
// infinite or missing. Each is taken as the truncated number modulo 2^32 (codes modulo 65536),
// where NaN, the infinities and magnitudes beyond the integer range count as 0, and nothing is read
// outside the text.

namespace
{

const float c_nan = std::numeric_limits<float>::quiet_NaN();
const float c_infinity = std::numeric_limits<float>::infinity();

enum class Result
{
	// A boxed String, as charAt is expected to give.
	Object,
	// A string value without a box, as substr, substring and slice are expected to give.
	Primitive,
	Number,
	// What slice gives without arguments, and indexOf and lastIndexOf in the rows below.
	Undefined
};

// An aggregate: members left out of the braces take their defaults, so a row that expects
// undefined names three members and one that expects a string leaves number at 0. matches reads
// the member that belongs to kind and ignores the other.
struct Case
{
	const wchar_t* method;
	std::vector<ActionValue> args;
	Result kind;
	std::wstring text{};	// for strings
	float number = 0.0f;	// for numbers; NaN for NaN
};

class StringArgumentsTest : public ::testing::Test
{
protected:
	// Boxes the text anew for each call, so a box is not shared between two rows, and holds it in
	// a Ref until the method has returned.
	ActionValue call(const std::wstring& textValue, const wchar_t* name, std::vector<ActionValue> args)
	{
		const Ref<ActionObject> box = ActionValue(textValue).asObject();
		return callMethod(context, box, name, std::move(args));
	}

	// Gives an AssertionResult instead of a bool, so that EXPECT_TRUE can print what was found in
	// place of the expected value.
	static ::testing::AssertionResult matches(const ActionValue& value, const Case& c)
	{
		switch (c.kind)
		{
		case Result::Object:
		{
			const String* box = checkedCast<String>(static_cast<Object*>(value.getObject()));
			if (!value.isObject() || !box)
				return ::testing::AssertionFailure() << "no String object";
			if (box->get() != c.text)
				return ::testing::AssertionFailure() << "String object of " << box->get().size() << " code units";
			return ::testing::AssertionSuccess();
		}
		case Result::Primitive:
			if (!value.isString() || value.getWideString() != c.text)
				return ::testing::AssertionFailure() << "not the string expected: " << value.asString();
			return ::testing::AssertionSuccess();
		case Result::Number:
			if (!value.isNumber())
				return ::testing::AssertionFailure() << "no number";
			// NaN compares unequal even to itself, so an expected NaN has to be tested with isnan;
			// a plain comparison would fail on the right result.
			if (std::isnan(c.number) ? !std::isnan(value.getNumber()) : value.getNumber() != c.number)
				return ::testing::AssertionFailure() << value.getNumber();
			return ::testing::AssertionSuccess();
		case Result::Undefined:
			return value.isUndefined() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "not undefined";
		}
		// Reached by a kind outside the enumeration only, since each enumerator above returns from
		// its own case.
		return ::testing::AssertionFailure();
	}

	Ref<ActionContext> context = makeContext();
};

Case object(const wchar_t* method, std::vector<ActionValue> args, std::wstring text)
{
	return { method, std::move(args), Result::Object, std::move(text) };
}

Case primitive(const wchar_t* method, std::vector<ActionValue> args, std::wstring text)
{
	return { method, std::move(args), Result::Primitive, std::move(text) };
}

// The value is a code unit, such as 104 for "h", or NaN where the position lies outside the text.
Case code(std::vector<ActionValue> args, float value)
{
	return { L"charCodeAt", std::move(args), Result::Number, L"", value };
}

Case nothing(const wchar_t* method, std::vector<ActionValue> args)
{
	return { method, std::move(args), Result::Undefined };
}

}

TEST_F(StringArgumentsTest, IndicesAndCountsOnHello)
{
	// Some values wrap and others become 0. 1e10 is 2 * 2^32 + 1410065408, so as an index it lies
	// far beyond "hello" and as a count it covers the whole text. 4294967808 + 1024 is 2^32 +
	// 1536, again outside. 1e19 is above 2^63 and becomes 0, the "h". 4294967300 cannot be held by
	// a float and rounds to 2^32, which wraps to 0. A count of -2 wraps to 4294967294, so substr
	// from 2 gives "llo".
	const Case cases[] = {
		object(L"charAt", { number(c_nan) }, L"h"),
		object(L"charAt", { number(c_infinity) }, L"h"),
		object(L"charAt", { number(-c_infinity) }, L"h"),
		object(L"charAt", {}, L"h"),
		object(L"charAt", { number(-1.0f) }, L""),
		object(L"charAt", { number(5.0f) }, L""),
		object(L"charAt", { number(4294967296.0f) }, L"h"),
		object(L"charAt", { number(-4294967296.0f) }, L"h"),
		object(L"charAt", { number(4294967808.0f + 1024.0f) }, L""),
		object(L"charAt", { number(1e10f) }, L""),
		object(L"charAt", { number(1e19f) }, L"h"),
		object(L"charAt", { number(4.9f) }, L"o"),
		object(L"charAt", { number(-0.9f) }, L"h"),
		code({ number(c_nan) }, 104.0f),
		code({}, 104.0f),
		code({ number(-1.0f) }, c_nan),
		code({ number(5.0f) }, c_nan),
		code({ number(-c_infinity) }, 104.0f),
		code({ number(4294967300.0f) }, 104.0f),
		code({ number(2147483648.0f) }, c_nan),
		primitive(L"substr", { number(c_nan), number(c_nan) }, L""),
		primitive(L"substr", { number(1.0f) }, L""),
		primitive(L"substr", { number(-1.0f), number(2.0f) }, L""),
		primitive(L"substr", { number(0.0f), number(c_infinity) }, L""),
		primitive(L"substr", { number(0.0f), number(1e10f) }, L"hello"),
		primitive(L"substr", { number(2.0f), number(-2.0f) }, L"llo"),
		primitive(L"substr", { number(3.0f), number(-c_infinity) }, L""),
		primitive(L"substr", { number(4.0f), number(4294967296.0f) }, L""),
		primitive(L"substring", { number(1.0f) }, L"ello"),
		primitive(L"substring", { number(c_nan), number(3.0f) }, L"hel"),
		primitive(L"substring", { number(4294967296.0f), number(2.0f) }, L"he"),
		primitive(L"substring", { number(3.0f), number(-1.0f) }, L"lo"),
		primitive(L"substring", { number(-3.0f), number(2.0f) }, L""),
		primitive(L"substring", {}, L""),
		primitive(L"slice", { number(c_nan) }, L"hello"),
		primitive(L"slice", { number(c_infinity) }, L"hello"),
		primitive(L"slice", { number(5.0f) }, L""),
		primitive(L"slice", { number(1e10f) }, L""),
		primitive(L"slice", { number(1.0f), number(c_nan) }, L"ello"),
		primitive(L"slice", { ActionValue(), ActionValue() }, L""),
		nothing(L"slice", {}),
		nothing(L"indexOf", {}),
		nothing(L"indexOf", { text(L"l"), number(-1.0f) }),
		nothing(L"indexOf", { text(L"l"), number(c_nan) }),
		nothing(L"indexOf", { text(L"l"), number(1e30f) }),
		nothing(L"lastIndexOf", { text(L"l"), number(-c_infinity) }),
	};
	// A failure prints the method and the number of arguments, not their values, so rows that
	// differ in the value alone are told apart by the expected text at most.
	for (const Case& c : cases)
		EXPECT_TRUE(matches(call(L"hello", c.method, c.args), c)) << c.method << " with " << c.args.size() << " arguments, expecting " << c.text;
}

// Codes differ from indices in their range: a number outside the signed 32-bit range becomes 0
// instead of wrapping modulo 2^32.
TEST_F(StringArgumentsTest, CharacterCodesStayWithinSixteenBits)
{
	// The low 16 bits of the truncated number are kept: 65601 - 65536 and -65471 + 65536 are both
	// 65, or 0x41, and 2147483520 is 0x7FFFFF80, which leaves 0xFF80. The fraction of 0x263A +
	// 0.99 is dropped, not rounded up.
	const struct
	{
		float code;
		uint32_t unit;
	} cases[] = {
		{ -1.0f, 0xFFFF },
		{ 65536.0f, 0 },
		{ 65601.0f, 0x41 },
		{ -65471.0f, 0x41 },
		{ 2147483520.0f, 0xFF80 },
		{ 2147483648.0f, 0 },
		{ -2147483648.0f, 0 },
		{ 1e20f, 0 },
		{ c_nan, 0 },
		{ c_infinity, 0 },
		{ -c_infinity, 0 },
		{ 0x263A + 0.99f, 0x263A },
	};
	for (const auto& c : cases)
	{
		const ActionValue result = call(L"", L"fromCharCode", { number(c.code) });
		const String* box = checkedCast<String>(static_cast<Object*>(result.getObject()));
		// Stops the test here, because the next lines read through the pointer.
		ASSERT_TRUE(box) << c.code;
		ASSERT_EQ(box->get().size(), 1u) << c.code;
		EXPECT_EQ(uint32_t(box->get()[0]), c.unit) << c.code;
	}
	const ActionValue missing = call(L"", L"fromCharCode", {});
	ASSERT_TRUE(checkedCast<String>(static_cast<Object*>(missing.getObject())));
	// A missing code counts as 0 and still makes one character. The expected text is built with a
	// length, because a literal holding a single zero would be read as empty.
	EXPECT_EQ(checkedCast<String>(static_cast<Object*>(missing.getObject()))->get(), std::wstring(1, L'\0'));
}

TEST_F(StringArgumentsTest, SplitLimits)
{
	// The limit is compared after a piece has been cut, so a limit of 0 still gives two pieces,
	// "a" and the rest "b,c". NaN, infinity, 2^32 and 1e30 all come to 0. 2.5 is truncated to 2,
	// which gives "a", "b" and the rest "c"; -1 wraps to 4294967295 and limits nothing.
	const struct
	{
		float limit;
		uint32_t pieces;
	} cases[] = { { c_nan, 2 }, { c_infinity, 2 }, { -1.0f, 3 }, { 4294967296.0f, 2 }, { 2.5f, 3 }, { 1e30f, 2 } };
	for (const auto& c : cases)
	{
		const ActionValue result = call(L"a,b,c", L"split", { text(L","), number(c.limit) });
		const Array* array = checkedCast<Array>(static_cast<Object*>(result.getObject()));
		ASSERT_TRUE(array) << c.limit;
		EXPECT_EQ(array->size(), c.pieces) << c.limit;
	}
}

// Thousands of argument pairs drawn from the edges and from everywhere: every result is a piece of
// the text, a code of it or NaN, and the text is never read outside.
TEST_F(StringArgumentsTest, AnyArgumentsReadOnlyInsideTheText)
{
	// Eight code units, so 7 is the last index and 8 the first one outside; both are among the
	// edges. Two of the units lie beyond ASCII.
	const std::wstring textValue = L"sp\u00e4\u263Ace d";
	// A float cannot hold 2147483647 or 4294967295: they round to 2^31 and 2^32. 1e-40 is a
	// denormal number, which truncates to 0.
	const float edges[] = { 0.0f, -0.0f, 1.0f, 6.0f, 7.0f, 8.0f, -1.0f, -7.0f, 0.5f, -0.5f, 2147483647.0f, -2147483648.0f,
		4294967295.0f, 4294967296.0f, 1e19f, -1e19f, 3.4e38f, c_nan, c_infinity, -c_infinity, 1e-40f };
	Random random(1234);
	// Draws one of five sorts of argument: undefined, a string, an edge, a whole number from -20
	// to 19, or a float of arbitrary bits.
	auto draw = [&]() -> ActionValue {
		switch (random.next() % 5)
		{
		case 0: return ActionValue();
		case 1: return text(L"3");
		case 2: return number(edges[random.next() % (sizeof(edges) / sizeof(edges[0]))]);
		case 3: return number(float(int32_t(random.next() % 40) - 20));
		default:
		{
			uint32_t bits = random.next();
			float value;
			// Copying the bits reaches every sort of float, NaNs with unusual payloads and
			// denormals among them; a conversion from the integer would give whole numbers only.
			std::memcpy(&value, &bits, sizeof(value));
			return number(value);
		}
		}
	};
	for (int32_t i = 0; i < 2000; ++i)
	{
		// Initialisers in braces are evaluated from left to right, so the first argument is drawn
		// first with any compiler.
		const std::vector<ActionValue> args = { draw(), draw() };
		for (const wchar_t* method : { L"charAt", L"substr", L"substring", L"slice" })
		{
			const ActionValue result = call(textValue, method, args);
			const std::wstring piece = result.isObject() ? checkedCast<String>(static_cast<Object*>(result.getObject()))->get() : result.asString();
			// find gives 0 for an empty piece, so an empty result passes as a piece of the text.
			ASSERT_NE(textValue.find(piece), std::wstring::npos) << method;
		}
		const float unit = call(textValue, L"charCodeAt", args).getNumber();
		ASSERT_TRUE(std::isnan(unit) || textValue.find(wchar_t(unit)) != std::wstring::npos);
		const ActionValue character = call(L"", L"fromCharCode", args);
		// at throws on an empty text, so a result without a character fails the test instead of
		// being read past its end.
		ASSERT_LE(uint32_t(checkedCast<String>(static_cast<Object*>(character.getObject()))->get().at(0)), 0xFFFFu);
	}
}
