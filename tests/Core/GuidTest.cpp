/*
 * Checks parsing, formatting, comparison and random creation of Guid values. A Guid carries
 * sixteen bytes and a separate valid flag: parsing and creation set the flag, while comparison and
 * the null test look at the bytes alone. Several tests go from text to bytes and back, so parsing
 * and formatting check each other.
 */
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

#include "Core/Guid.h"

using namespace korvane;

TEST(GuidTest, ParsesTextIntoBytesInTextOrder)
{
	// The bytes follow the digits from left to right, with no group swapped for byte order.
	// Lower-case digits are accepted, but format writes upper case, so 4b3f returns as 4B3F.
	Guid guid(std::wstring(L"{6DC29473-147F-4b3f-8DF5-BBC7EDF79111}"));
	ASSERT_TRUE(guid.isValid());
	const uint8_t expected[16] = { 0x6D, 0xC2, 0x94, 0x73, 0x14, 0x7F, 0x4B, 0x3F,
		0x8D, 0xF5, 0xBB, 0xC7, 0xED, 0xF7, 0x91, 0x11 };
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ(guid.getData()[i], expected[i]) << "byte " << i;
	EXPECT_EQ(guid.format(), L"{6DC29473-147F-4B3F-8DF5-BBC7EDF79111}");
	EXPECT_FALSE(guid.isNull());
}

TEST(GuidTest, RejectsMalformedText)
{
	// Valid text has 38 characters: 32 digits, four hyphens and two braces. Most entries keep that
	// length, so that the length check alone cannot reject them.
	const wchar_t* cases[] = {
		L"",
		L"{6DC29473-147F-4b3f-8DF5-BBC7EDF7911}",    // 37 characters
		L"{6DC29473-147F-4b3f-8DF5-BBC7EDF791111}",  // 39 characters
		L"6DC29473-147F-4b3f-8DF5-BBC7EDF79111}1",   // no opening brace
		L"{6DC29473-147F-4b3f-8DF5-BBC7EDF791111",   // no closing brace
		L"{6DC29473-147F-4b3f-8DF5-BBC7EDF7911g}",   // not a digit
		L"{6DC29473-147F-4b3f-8DF5-BBCG7DF79111}",
		L"{6DC29473+147F-4b3f-8DF5-BBC7EDF79111}",   // wrong separator
		L"{6DC2947-3147F-4b3f-8DF5-BBC7EDF79111}",   // separator misplaced
		L"{ 6DC2947-147F-4b3f-8DF5-BBC7EDF79111}",
	};
	for (const wchar_t* text : cases)
	{
		// The braces matter: with parentheses around text this line would declare a function
		// instead of a Guid.
		Guid guid(std::wstring{ text });
		EXPECT_FALSE(guid.isValid()) << std::wstring(text).size();
		EXPECT_TRUE(guid.isNull());
	}
}

TEST(GuidTest, FailedParseClearsTheValidFlag)
{
	Guid guid;
	// The first parse must succeed, so that there is a set flag for the failing one to clear.
	ASSERT_TRUE(guid.create(L"{00000000-0000-0000-0000-000000000001}"));
	EXPECT_FALSE(guid.create(L"{00000000-0000-0000-0000-00000000000x}"));
	EXPECT_FALSE(guid.isValid());
}

TEST(GuidTest, DefaultIsNullInvalidAndFormatsAsZeros)
{
	Guid guid;
	EXPECT_FALSE(guid.isValid());
	EXPECT_TRUE(guid.isNull());
	EXPECT_EQ(guid.format(), L"{00000000-0000-0000-0000-000000000000}");
}

TEST(GuidTest, EqualityAndNullIgnoreTheValidFlag)
{
	const uint8_t zero[16] = {};
	Guid validZero(zero);
	EXPECT_TRUE(validZero.isValid());
	EXPECT_TRUE(validZero.isNull());
	EXPECT_TRUE(validZero == Guid());
	EXPECT_FALSE(validZero != Guid());
}

TEST(GuidTest, OrdersByUnsignedBytesFromTheFirst)
{
	uint8_t small[16], large[16];
	for (int i = 0; i < 16; ++i)
	{
		// The later bytes point the other way, so a comparison starting from the last byte would
		// give the opposite order.
		small[i] = 0xff;
		large[i] = 0x00;
	}
	small[0] = 0x10;
	large[0] = 0x80;    // above 0x7f: a signed compare would order it first
	EXPECT_TRUE(Guid(small) < Guid(large));
	EXPECT_FALSE(Guid(large) < Guid(small));
	// A value must not order before itself, or std::map could not use this comparison.
	EXPECT_FALSE(Guid(small) < Guid(small));

	std::map<Guid, int> byGuid;
	byGuid[Guid(large)] = 2;
	byGuid[Guid(small)] = 1;
	EXPECT_EQ(byGuid.begin()->second, 1);
}

TEST(GuidTest, CreatedGuidsAreRandomVersionFour)
{
	std::set<Guid> seen;
	for (int i = 0; i < 64; ++i)
	{
		Guid guid;
		ASSERT_TRUE(guid.create());
		EXPECT_TRUE(guid.isValid());
		std::wstring text = guid.format();
		// Index 15 is the first digit of the third group: a brace, eight digits, a hyphen, four
		// digits and a hyphen come before it.
		EXPECT_EQ(text[15], L'4');                            // version digit
		EXPECT_NE(std::wstring(L"89AB").find(text[20]), std::wstring::npos);    // variant 10xx
		EXPECT_EQ(Guid(text), guid);
		seen.insert(guid);
	}
	EXPECT_EQ(seen.size(), 64u);
}
