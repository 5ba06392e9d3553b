/*
 * Pins down the string helpers by exact results: conversion between wide and narrow text, number
 * parsing, trimming, two kinds of splitting, ASCII case handling, replacing and cutting long
 * lines. The tests share no state. Several put the failing input into their message through
 * wideToNarrow, so a fault there also spoils what other tests print.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <optional>

#include <list>
#include <string>
#include <vector>

#include "Core/Misc/String.h"

using namespace korvane;

TEST(StringTest, NarrowAndWideMapBytesToCharactersOfTheSameValue)
{
	std::string narrow;
	// Where char is signed, char(i) is negative from 128 on, and widening it directly would turn
	// byte 0x80 into 0xFFFFFF80. Byte 0 takes part too, so a conversion that stopped at a
	// terminator would fail the size check.
	for (int32_t i = 0; i < 256; ++i)
		narrow += char(i);
	const std::wstring wide = core::narrowToWide(narrow);
	ASSERT_EQ(256u, wide.size());
	for (int32_t i = 0; i < 256; ++i)
		EXPECT_EQ(wchar_t(i), wide[i]);
	EXPECT_EQ(narrow, core::wideToNarrow(wide));

	EXPECT_EQ(L"", core::narrowToWide(""));
	EXPECT_EQ("", core::wideToNarrow(L""));
}

TEST(StringTest, WideToNarrowReplacesWhatItCannotConvertAndGoesOn)
{
	// Elements are judged one at a time: 0x20AC gives one question mark, the surrogate pair gives
	// two, and 0xE9 still fits in a byte. Six elements in, six bytes out.
	const std::wstring wide = { L'a', wchar_t(0x20AC), L'b', wchar_t(0xD83D), wchar_t(0xDE00), wchar_t(0xE9) };
	EXPECT_EQ(std::string("a?b??\xE9"), core::wideToNarrow(wide));
}

TEST(StringTest, ParseIntegerOfEveryWidth)
{
	const std::optional<uint64_t> none;
	EXPECT_EQ(core::parseInteger<uint64_t>(L"18446744073709551615"), std::optional<uint64_t>(UINT64_MAX));
	EXPECT_EQ(core::parseInteger<uint64_t>(L"18446744073709551616"), none);
	// The magnitude of the lowest value is one more than INT64_MAX, so reading the digits as a
	// signed number and negating afterwards would overflow here.
	EXPECT_EQ(core::parseInteger<int64_t>(L"-9223372036854775808"), std::optional<int64_t>(INT64_MIN));
	EXPECT_EQ(core::parseInteger<int64_t>(L"9223372036854775808"), std::optional<int64_t>());
	EXPECT_EQ(core::parseInteger<uint32_t>(L"4294967295"), std::optional<uint32_t>(UINT32_MAX));
	EXPECT_EQ(core::parseInteger<uint32_t>(L"4294967296"), std::optional<uint32_t>());
	// A minus sign on an unsigned type wraps, as a stream extraction does.
	EXPECT_EQ(core::parseInteger<uint32_t>(L"-1"), std::optional<uint32_t>(UINT32_MAX));
	EXPECT_EQ(core::parseInteger<int32_t>(L" x"), std::optional<int32_t>());
}

TEST(StringTest, ParseInt32)
{
	struct Case
	{
		const wchar_t* text;
		int32_t expected;
	};
	// Text after the digits is ignored, but a sign must touch its digits, so "- 5" gives the
	// fallback. A number out of range gives the fallback too, not the nearest limit: 2147483648
	// comes back as -1.
	const Case cases[] = {
		{ L"42", 42 },
		{ L"  \t-17", -17 },
		{ L"+8", 8 },
		{ L"12abc", 12 },
		{ L"007", 7 },
		{ L"2147483647", 2147483647 },
		{ L"-2147483648", std::numeric_limits<int32_t>::min() },
		{ L"2147483648", -1 },
		{ L"99999999999999999999", -1 },
		{ L"", -1 },
		{ L"abc", -1 },
		{ L"-", -1 },
		{ L"- 5", -1 },
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.expected, core::parseInt32(c.text, -1)) << "'" << core::wideToNarrow(c.text) << "'";

	EXPECT_EQ(0, parseString<int32_t>(L"x"));
	EXPECT_EQ(31, parseString<int32_t>(L" 31 "));
}

TEST(StringTest, ParseFloat)
{
	struct Case
	{
		const wchar_t* text;
		float expected;
	};
	// Each expected value has an exact binary form, which is why plain equality will do. An
	// exponent without digits is dropped, so "7e" reads as 7.
	const Case cases[] = {
		{ L"1.5", 1.5f },
		{ L"  -0.25", -0.25f },
		{ L"+2", 2.0f },
		{ L"1e3", 1000.0f },
		{ L"2.5E-1", 0.25f },
		{ L".5", 0.5f },
		{ L"3.25xyz", 3.25f },
		{ L"7e", 7.0f },
		{ L"", 9.0f },
		{ L"abc", 9.0f },
		{ L"-", 9.0f },
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.expected, parseString<float>(c.text, 9.0f)) << "'" << core::wideToNarrow(c.text) << "'";
}

TEST(StringTest, Trim)
{
	EXPECT_EQ(L"x y", trim(L" \tx y\r\n"));
	EXPECT_EQ(L"", trim(L" \t\r\n"));
	EXPECT_EQ(L"", trim(L""));
	EXPECT_EQ(L"a", trim(L"a"));
	EXPECT_EQ(L"", trimLeft(L"xxx", L"x"));
	EXPECT_EQ(L"", trimRight(L"xxx", L"x"));
	EXPECT_EQ(L"abxx", trimLeft(L"xxabxx", L"x"));
	EXPECT_EQ(L"xxab", trimRight(L"xxabxx", L"x"));
	// The second argument is a set of characters, not a prefix, so their order does not matter.
	EXPECT_EQ(L"b", trimLeft(L"a-_b", L"_-a"));
}

TEST(StringTest, SplitByCharacters)
{
	struct Case
	{
		const wchar_t* text;
		const wchar_t* delimiters;
		std::vector<std::wstring> expected;
	};
	const Case cases[] = {
		{ L"  a b  c ", L" ", { L"a", L"b", L"c" } },
		{ L"a,b;c", L",;", { L"a", L"b", L"c" } },
		{ L"abc", L",", { L"abc" } },
		{ L"", L",", {} },
		{ L",,,", L",", {} },
		{ L"a", L"", { L"a" } },
	};
	for (const Case& c : cases)
	{
		std::vector<std::wstring> pieces;
		EXPECT_EQ(c.expected.size(), split(c.text, c.delimiters, pieces));
		EXPECT_EQ(c.expected, pieces);
	}

	// The count includes what the collection held before.
	std::list<std::wstring> pieces = { L"old" };
	EXPECT_EQ(3u, split(std::wstring(L"x/y"), std::wstring(L"/"), pieces));
	EXPECT_EQ((std::list<std::wstring>{ L"old", L"x", L"y" }), pieces);
}

TEST(StringTest, SplitByText)
{
	const uint32_t unlimited = std::numeric_limits<uint32_t>::max();
	struct Case
	{
		const wchar_t* text;
		const wchar_t* delimiter;
		// Limits the cuts; what is left then goes out as one piece, so 2 turns "a,b,c,d" into a, b
		// and "c,d". Zero still allows one cut. An empty piece is not handed on but its cut
		// counts: ",a,b" with 0 gives just "a,b".
		uint32_t maxCount;
		std::vector<std::wstring> expected;
	};
	// Matches are taken from the left and do not overlap: in "abaababaab" the delimiter is found
	// at 0 and 3, the one at 5 overlaps the second, and "baab" remains.
	const Case cases[] = {
		{ L"a,b", L",", unlimited, { L"a", L"b" } },
		{ L"a,,b", L",", unlimited, { L"a", L"b" } },
		{ L",a,", L",", unlimited, { L"a" } },
		{ L"one::two::three", L"::", unlimited, { L"one", L"two", L"three" } },
		{ L"a:b", L"::", unlimited, { L"a:b" } },
		{ L"", L",", unlimited, {} },
		{ L"a,b,c,d", L",", 2, { L"a", L"b", L"c,d" } },
		{ L"a,b", L",", 1, { L"a", L"b" } },
		{ L"a,b,", L",", 2, { L"a", L"b" } },
		{ L"a,b,c", L",", 0, { L"a", L"b,c" } },
		{ L"abc", L"", unlimited, { L"abc" } },
		{ L"ab", L"abc", unlimited, { L"ab" } },
		{ L",a,b", L",", 0, { L"a,b" } },
		{ L"aaaaa", L"aa", unlimited, { L"a" } },
		{ L"abaababaab", L"aba", unlimited, { L"baab" } },
		{ L"x\xd83d\xde00y\xd83d\xde01z", L"\xd83d", unlimited, { L"x", L"\xde00y", L"\xde01z" } },
	};
	for (const Case& c : cases)
	{
		std::vector<std::wstring> pieces;
		EXPECT_TRUE(split(c.text, c.delimiter, c.maxCount, [&pieces](std::wstring_view piece) {
			pieces.emplace_back(piece);
			return true;
		})) << core::wideToNarrow(c.text);
		EXPECT_EQ(c.expected, pieces) << core::wideToNarrow(c.text);
	}
}

TEST(StringTest, SplitByTextEndsWhereThePieceTakerSays)
{
	// The taker refuses the second piece: a middle one, then the rest of a limited split.
	struct Case
	{
		uint32_t maxCount;
		std::vector<std::wstring> expected;
	};
	// The text holds three delimiters, so a limit of 4 is not met and the refused piece is b. With
	// 1 it is the uncut rest.
	const Case cases[] = {
		{ 4, { L"a", L"b" } },
		{ 1, { L"a", L"b--c--d" } },
	};
	for (const Case& c : cases)
	{
		std::vector<std::wstring> pieces;
		EXPECT_FALSE(split(L"a--b--c--d", L"--", c.maxCount, [&pieces](std::wstring_view piece) {
			pieces.emplace_back(piece);
			return pieces.size() < 2;
		})) << c.maxCount;
		EXPECT_EQ(c.expected, pieces) << c.maxCount;
	}
}

TEST(StringTest, CaseMappingChangesOnlyAsciiLetters)
{
	// The four signs sit directly beside the ASCII letter ranges, where a bound that is off by one
	// would change them. 0xC9 and 0xE9 differ by 0x20 as ASCII letter pairs do, yet must stay.
	const std::wstring mixed = { L'A', L'z', L'@', L'[', L'`', L'{', wchar_t(0xC9), wchar_t(0xE9), L'5', L'm', L'Q' };
	const std::wstring lower = { L'a', L'z', L'@', L'[', L'`', L'{', wchar_t(0xC9), wchar_t(0xE9), L'5', L'm', L'q' };
	const std::wstring upper = { L'A', L'Z', L'@', L'[', L'`', L'{', wchar_t(0xC9), wchar_t(0xE9), L'5', L'M', L'Q' };
	EXPECT_EQ(lower, core::toLower(mixed));
	EXPECT_EQ(upper, toUpper(mixed));
}

TEST(StringTest, CompareIgnoreCase)
{
	EXPECT_EQ(0, core::compareIgnoreCase(L"Data", L"DATA"));
	EXPECT_EQ(0, core::compareIgnoreCase(L"", L""));
	// The sign is the reverse of wcscmp's: positive when the first text sorts before the second.
	EXPECT_GT(core::compareIgnoreCase(L"abc", L"ABD"), 0);
	EXPECT_LT(core::compareIgnoreCase(L"ABD", L"abc"), 0);
	EXPECT_NE(0, core::compareIgnoreCase(L"\xC9", L"\xE9"));
}

// Ordered as the lowered texts are, over prefixes, case and the characters beside the letters.
TEST(StringTest, CompareIgnoreCaseOrdersAsTheLoweredTexts)
{
	const std::wstring texts[] = { L"", L"a", L"A", L"ab", L"aB", L"b", L"B", L"abc", L"@", L"[", L"`", L"{", L"Z", L"z", L"\xE9", L"a\xC9" };
	const auto sign = [](int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); };
	// The library compares b with a to match the reversed sign. Only its result goes through
	// sign(), so compareIgnoreCase must return exactly -1, 0 or 1.
	for (const std::wstring& a : texts)
		for (const std::wstring& b : texts)
			EXPECT_EQ(sign(core::toLower(b).compare(core::toLower(a))), core::compareIgnoreCase(a, b)) << core::wideToNarrow(a) << " " << core::wideToNarrow(b);
}

TEST(StringTest, Replace)
{
	EXPECT_EQ(L"a&amp;b", core::replaceAll(L"a&b", L"&", L"&amp;"));
	// The replacement contains the searched text, so the search has to go on behind each inserted
	// piece.
	EXPECT_EQ(L"&amp;&amp;", core::replaceAll(L"&&", L"&", L"&amp;"));
	EXPECT_EQ(L"xyxy", core::replaceAll(L"aa", L"a", L"xy"));
	EXPECT_EQ(L"b", core::replaceAll(L"aab", L"a", L""));
	EXPECT_EQ(L"abc", core::replaceAll(L"abc", L"", L"x"));
	EXPECT_EQ(L"a/b/c", core::replaceCharacter(L"a\\b\\c", L'\\', L'/'));
}

TEST(StringTest, CutLineKeepsTheStartAndTheEndAroundTheMarker)
{
	const std::wstring marker = L" [cut] ";
	// With a limit of 10 and an end of 3, the start keeps 7 characters; the marker comes on top,
	// so an 11-character line grows to 17. The literals are split after \xde00 because the hex
	// escape would swallow the hex digits that follow.
	const struct
	{
		const char* name;
		std::wstring text;
		std::wstring expected;
	} cases[] = {
		{ "short enough", L"0123456789", L"0123456789" },
		{ "one too long", L"0123456789a", L"0123456 [cut] 89a" },
		// Half a surrogate pair on either side of the cut goes with the middle.
		{ "pair at the start's end", L"012345\xd83d\xde00" L"89a", L"012345 [cut] 89a" },
		{ "pair at the end's start", L"0123456\xd83d\xde00" L"ab", L"0123456 [cut] ab" },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_EQ(c.expected, cutLine(c.text, 10, 3, marker));
	}
}
