/*
 * Checks the conversion of integers and floating-point numbers to wide text, and of floats to
 * 16-bit halves. Most tests walk a table of inputs and exact results. Floating-point cases go
 * through two local helpers that supply the buffer and return a copy of the text. Where a float is
 * too large for the plain digit form to be expected, the text is instead read back and must give
 * the same number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Core/Misc/Format.h"
#include "Core/Misc/Half.h"
#include "Core/Misc/String.h"

using namespace korvane;

namespace
{

// The formatter may return a pointer to any place in the buffer, not just its start, so the checks
// ask only that it lies inside. The text is copied into the result while the local buffer still
// exists.
std::wstring formatFloat(int32_t decimals, float value)
{
	core::FormatBuffer buffer;
	const wchar_t* text = core::formatFloat(decimals, buffer, value);
	EXPECT_GE(text, buffer);
	EXPECT_LT(text, buffer + core::FormatBufferSize);
	return text;
}

// Returning a std::wstring copies the text before the local buffer ends; handing out the pointer
// itself would leave it dangling.
std::wstring formatDouble(int32_t decimals, double value)
{
	core::FormatBuffer buffer;
	return core::formatDouble(decimals, buffer, value);
}

}

TEST(FormatTest, SignedIntegers)
{
	// One buffer serves all the calls, which works because each text is compared before the next
	// call may overwrite it.
	core::FormatBuffer buffer;
	EXPECT_EQ(std::wstring(L"0"), core::formatInt32(buffer, 0));
	EXPECT_EQ(std::wstring(L"7"), core::formatInt32(buffer, 7));
	EXPECT_EQ(std::wstring(L"-1"), core::formatInt32(buffer, -1));
	EXPECT_EQ(std::wstring(L"1234567890"), core::formatInt32(buffer, 1234567890));
	// The lowest value has no positive counterpart in its own type, so a formatter that simply
	// negates negative input would overflow here.
	EXPECT_EQ(std::wstring(L"-2147483648"), core::formatInt32(buffer, std::numeric_limits<int32_t>::min()));
	EXPECT_EQ(std::wstring(L"2147483647"), core::formatInt32(buffer, std::numeric_limits<int32_t>::max()));
	EXPECT_EQ(std::wstring(L"-32768"), core::formatInt16(buffer, std::numeric_limits<int16_t>::min()));
	EXPECT_EQ(std::wstring(L"32767"), core::formatInt16(buffer, std::numeric_limits<int16_t>::max()));
	EXPECT_EQ(std::wstring(L"-9223372036854775808"), core::formatInt64(buffer, std::numeric_limits<int64_t>::min()));
	EXPECT_EQ(std::wstring(L"9223372036854775807"), core::formatInt64(buffer, std::numeric_limits<int64_t>::max()));
	EXPECT_EQ(std::wstring(L"-100"), core::formatInt64(buffer, -100));
}

TEST(FormatTest, UnsignedIntegers)
{
	core::FormatBuffer buffer;
	EXPECT_EQ(std::wstring(L"0"), core::formatUInt64(buffer, 0));
	EXPECT_EQ(std::wstring(L"0"), core::formatUInt16(buffer, 0));
	// The highest values catch a detour through a signed type: 65535 read as int16_t would print
	// as -1.
	EXPECT_EQ(std::wstring(L"65535"), core::formatUInt16(buffer, 65535));
	EXPECT_EQ(std::wstring(L"4294967295"), core::formatUInt32(buffer, 4294967295u));
	EXPECT_EQ(std::wstring(L"10"), core::formatUInt32(buffer, 10));
	EXPECT_EQ(std::wstring(L"18446744073709551615"), core::formatUInt64(buffer, std::numeric_limits<uint64_t>::max()));
}

TEST(FormatTest, FloatWithinIntegerRange)
{
	struct Case
	{
		// An upper limit, not a fixed width: trailing zeros and a bare point are dropped, so 2.0
		// with six decimals is "2".
		int32_t decimals;
		float value;
		const wchar_t* expected;
	};
	// Rounding may carry into the whole part: 0.9999996 is 999999.6 millionths, which rounds to
	// 1000000 and prints as "1". Ties go away from zero, so 2.5 without decimals is "3" and
	// 10.0625 with three is "10.063". Zero prints without a sign, even when the input is -0.0.
	const Case cases[] = {
		{ 6, 1.5f, L"1.5" },
		{ 6, 2.0f, L"2" },
		{ 6, 0.1f, L"0.1" },
		{ 6, 1.05f, L"1.05" },
		{ 6, 0.9999996f, L"1" },
		{ 6, -0.25f, L"-0.25" },
		{ 6, -0.0f, L"0" },
		{ 6, 0.0f, L"0" },
		{ 0, 2.5f, L"3" },
		{ 0, 2.4f, L"2" },
		{ 6, 0.000001f, L"0.000001" },
		{ 6, 0.0000004f, L"0" },
		{ 6, 123456.0f, L"123456" },
		{ 6, -7.125f, L"-7.125" },
		{ 2, 3.14159f, L"3.14" },
		{ 2, 0.996f, L"1" },
		{ 3, 10.0625f, L"10.063" },
		{ 8, 0.5f, L"0.5" },
		{ 6, 2147483520.0f, L"2147483520" }, // the largest float below 2^31
		{ 6, -2147483520.0f, L"-2147483520" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(std::wstring(c.expected), formatFloat(c.decimals, c.value)) << c.value << " with " << c.decimals;
}

TEST(FormatTest, FloatOutsideIntegerRangeReadsBack)
{
	// Both limits of the type are included, since they make the largest exponents a float can
	// have.
	const float values[] = {
		2147483648.0f, -2147483648.0f, 4294967296.0f, 1.0e20f, -3.0e9f, 1.2345678e30f,
		std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
	};
	for (float value : values)
	{
		const std::wstring text = formatFloat(6, value);
		// The text may be plain digits or exponent form, but nothing else, such as a grouping mark
		// or "inf".
		EXPECT_EQ(std::wstring::npos, text.find_first_not_of(L"0123456789.e+-")) << text;
		// Exact equality is meant: the text must carry enough digits to identify the float, not
		// just come close to it.
		EXPECT_EQ(value, parseString<float>(text, 0.0f)) << text;
	}
	EXPECT_EQ(std::wstring(L"2147483648"), formatFloat(6, 2147483648.0f));
	EXPECT_EQ(std::wstring(L"1e+20"), formatFloat(6, 1.0e20f));
}

TEST(FormatTest, FloatSpecialValues)
{
	EXPECT_EQ(std::wstring(L"inf"), formatFloat(6, std::numeric_limits<float>::infinity()));
	EXPECT_EQ(std::wstring(L"-inf"), formatFloat(6, -std::numeric_limits<float>::infinity()));
	EXPECT_EQ(std::wstring(L"nan"), formatFloat(6, std::numeric_limits<float>::quiet_NaN()));
	// The sign of a NaN is dropped, while infinity keeps its own.
	EXPECT_EQ(std::wstring(L"nan"), formatFloat(6, -std::numeric_limits<float>::quiet_NaN()));
	EXPECT_EQ(std::wstring(L"inf"), formatDouble(6, std::numeric_limits<double>::infinity()));
	EXPECT_EQ(std::wstring(L"nan"), formatDouble(6, std::nan("")));
}

TEST(FormatTest, FloatDecimalsOutsideRangeAreClamped)
{
	// A negative count acts like 0, so 2.5 rounds to "3". Counts that are too high leave short
	// values unchanged because trailing zeros are dropped.
	EXPECT_EQ(std::wstring(L"3"), formatFloat(-4, 2.5f));
	EXPECT_EQ(std::wstring(L"0.5"), formatFloat(40, 0.5f));
	EXPECT_EQ(std::wstring(L"0.25"), formatDouble(100, 0.25));
}

TEST(FormatTest, Double)
{
	struct Case
	{
		int32_t decimals;
		double value;
		const wchar_t* expected;
	};
	// Doubles keep plain digits well past 32 bits, as 4294967296.5 shows, while 1.0e19, above the
	// int64_t maximum of about 9.22e18, comes out in exponent form.
	const Case cases[] = {
		{ 6, 1.5, L"1.5" },
		{ 6, 2.0, L"2" },
		{ 6, 0.1, L"0.1" },
		{ 6, -0.0, L"0" },
		{ 6, -0.25, L"-0.25" },
		{ 6, 0.9999996, L"1" },
		{ 0, 2.5, L"3" },
		{ 12, 0.000000000001, L"0.000000000001" },
		{ 6, 4294967296.5, L"4294967296.5" },
		{ 6, -9007199254740992.0, L"-9007199254740992" },
		{ 6, 1.0e19, L"1e+19" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(std::wstring(c.expected), formatDouble(c.decimals, c.value)) << c.value << " with " << c.decimals;
	EXPECT_EQ(1.0e300, std::stod(core::wideToNarrow(formatDouble(6, 1.0e300))));
}

TEST(FormatTest, ToStringOfFloat)
{
	EXPECT_EQ(L"1.5", core::toString(1.5f));
	EXPECT_EQ(L"2", core::toString(2.0f));
	EXPECT_EQ(L"-0.25", core::toString(-0.25f));
	EXPECT_EQ(L"-17", core::toString(int32_t(-17)));
}

TEST(FormatTest, FloatToHalf)
{
	struct Case
	{
		float value;
		uint16_t expected;
	};
	// A half has a sign bit, five exponent bits biased by 15 and ten fraction bits. 0.1 is 1.6 *
	// 2^-4: the exponent field is 11, giving 0x2C00, and 0.6 * 1024 = 614.4 is cut to 0x266,
	// together 0x2E66. 65520 lies halfway between 65504 and 65536 and stays at the largest finite
	// half. A negative value too small for a half becomes plain zero, without its sign.
	const Case cases[] = {
		{ 1.0f, 0x3C00 },
		{ -2.0f, 0xC000 },
		{ 0.5f, 0x3800 },
		{ 65504.0f, 0x7BFF },
		{ 65520.0f, 0x7BFF },
		{ 65536.0f, 0x7C00 },
		{ -65536.0f, 0xFC00 },
		{ 1.0e-8f, 0x0000 },
		{ -1.0e-8f, 0x0000 },
		{ 0.0f, 0x0000 },
		{ 6.103515625e-05f, 0x0400 },   // smallest normal half
		{ 5.9604644775390625e-08f, 0x0001 }, // smallest denormal half
		{ 3.0517578125e-05f, 0x0200 },
		{ std::numeric_limits<float>::infinity(), 0x7C00 },
		{ -std::numeric_limits<float>::infinity(), 0xFC00 },
		{ 0.1f, 0x2E66 },
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.expected, core::floatToHalf(c.value)) << c.value;

	const uint16_t nan = core::floatToHalf(std::numeric_limits<float>::quiet_NaN());
	// All exponent bits set with a fraction other than zero make a NaN; with a zero fraction the
	// same exponent would mean infinity.
	EXPECT_EQ(0x7C00, nan & 0x7C00);
	EXPECT_NE(0, nan & 0x03FF);

	// A NaN whose payload lies only in the low bits must not turn into infinity.
	const uint32_t lowNanBits = 0x7F800001;
	float lowNan;
	// Copying the bits sets the exact pattern. Only the lowest of 23 fraction bits is set, and
	// shortening to ten bits drops the low 13, which alone would give 0x7C00, infinity; the
	// expected 0x7C01 keeps a fraction bit.
	std::memcpy(&lowNan, &lowNanBits, sizeof(lowNan));
	EXPECT_EQ(0x7C01, core::floatToHalf(lowNan));
}
