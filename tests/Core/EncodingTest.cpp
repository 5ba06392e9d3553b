/*
 * Checks the UTF-8 and UTF-16 encoding classes, the whole-string UTF-8 conversions and Base64,
 * mostly by tables of inputs with exact expected outputs. The encoding classes work on 16-bit
 * units, so their UTF-8 form gives each surrogate three bytes of its own, whereas the string
 * conversions join a pair into one four-byte sequence. Decoding takes one unit per call and
 * returns the number of bytes used.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Io/Utf16Encoding.h"
#include "Core/Io/Utf8Encoding.h"
#include "Core/Misc/Base64.h"

using namespace korvane;

namespace
{

std::vector<uint8_t> encode(const IEncoding& encoding, const std::wstring& text)
{
	// The extra byte keeps bytes[count] valid even when the result fills the allowed size or the
	// text is empty. The fill value marks untouched bytes, so the one after the result must still
	// hold it.
	std::vector<uint8_t> bytes(text.size() * IEncoding::MaxEncodedSize + 1, 0xCD);
	const int32_t count = encoding.encode(text.data(), int32_t(text.size()), bytes.data());
	EXPECT_GE(count, 0);
	// Three bytes per 16-bit unit; an element above U+FFFF is two units.
	EXPECT_LE(size_t(count), text.size() * 6);
	EXPECT_EQ(0xCD, bytes[count]) << "wrote past its result";
	bytes.resize(count);
	return bytes;
}

std::wstring units(std::initializer_list<uint32_t> values)
{
	std::wstring text;
	// A value above 0xFFFF stays whole only where wchar_t is 32 bits wide, as on Linux; the rows
	// with such values depend on that.
	for (uint32_t v : values)
		text += wchar_t(v);
	return text;
}

}

TEST(EncodingTest, Utf8EncodeTable)
{
	struct Case
	{
		std::wstring text;
		std::vector<uint8_t> bytes;
	};
	// The rows sit on both sides of the changes in length, 0x7F to 0x80 and 0x7FF to 0x800. 0x20AC
	// splits into the bits 0010, 000010 and 101100, giving E2 82 AC. For 0x1F600, taking off
	// 0x10000 leaves 0xF600, whose upper and lower ten bits give D83D and DE00. A value past
	// 0x10FFFF becomes U+FFFD.
	const Case cases[] = {
		{ L"A", { 0x41 } },
		{ units({ 0x00 }), { 0x00 } },
		{ units({ 0x7F }), { 0x7F } },
		{ units({ 0x80 }), { 0xC2, 0x80 } },
		{ units({ 0xE9 }), { 0xC3, 0xA9 } },
		{ units({ 0x7FF }), { 0xDF, 0xBF } },
		{ units({ 0x800 }), { 0xE0, 0xA0, 0x80 } },
		{ units({ 0x1000 }), { 0xE1, 0x80, 0x80 } },
		{ units({ 0x20AC }), { 0xE2, 0x82, 0xAC } },
		{ units({ 0xFFFF }), { 0xEF, 0xBF, 0xBF } },
		// A character beyond the BMP: each surrogate unit on its own, six bytes in all.
		{ units({ 0xD83D, 0xDE00 }), { 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80 } },
		{ units({ 0x61, 0xE9, 0x20AC }), { 0x61, 0xC3, 0xA9, 0xE2, 0x82, 0xAC } },
		// A code point in one wide element travels as its surrogate pair.
		{ units({ 0x1F600 }), { 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80 } },
		{ units({ 0x10000, 0x41 }), { 0xED, 0xA0, 0x80, 0xED, 0xB0, 0x80, 0x41 } },
		{ units({ 0x10FFFF }), { 0xED, 0xAF, 0xBF, 0xED, 0xBF, 0xBF } },
		{ units({ 0x110000 }), { 0xEF, 0xBF, 0xBD } },
		{ L"", {} },
	};
	Utf8Encoding utf8;
	for (const Case& c : cases)
		EXPECT_EQ(c.bytes, encode(utf8, c.text));
}

TEST(EncodingTest, Utf8DecodeTable)
{
	struct Case
	{
		std::vector<uint8_t> bytes;
		int32_t consumed;
		uint32_t character;
	};
	// In the last row the lead C3 gives 3 << 6 = 0xC0 and the low six bits of 0x41 give 1, hence
	// 0xC1.
	const Case cases[] = {
		{ { 0x41, 0x42 }, 1, 0x41 },
		{ { 0xC3, 0xA9 }, 2, 0xE9 },
		{ { 0xE2, 0x82, 0xAC }, 3, 0x20AC },
		{ { 0xED, 0xA0, 0xBD }, 3, 0xD83D },
		{ { 0xF0, 0x9F, 0x98, 0x80 }, 1, 0xF0 },   // four-byte lead taken as itself
		{ { 0x80 }, 1, 0x80 },                     // stray continuation byte
		{ { 0xC3, 0x41 }, 2, 0xC1 },               // continuation not checked
	};
	Utf8Encoding utf8;
	for (const Case& c : cases)
	{
		wchar_t ch = 0;
		EXPECT_EQ(c.consumed, utf8.decode(c.bytes.data(), int32_t(c.bytes.size()), ch));
		EXPECT_EQ(c.character, uint32_t(ch));
	}
}

TEST(EncodingTest, Utf8DecodeOfTruncatedSequenceDecodesNothing)
{
	Utf8Encoding utf8;
	const uint8_t bytes[] = { 0xE2, 0x82, 0xAC };
	// The start value shows at the end that none of the failed calls wrote to ch.
	wchar_t ch = L'x';
	EXPECT_EQ(0, utf8.decode(bytes, 1, ch));
	EXPECT_EQ(0, utf8.decode(bytes, 2, ch));
	EXPECT_EQ(0, utf8.decode(bytes, 0, ch));
	const uint8_t two[] = { 0xC3 };
	EXPECT_EQ(0, utf8.decode(two, 1, ch));
	EXPECT_EQ(L'x', ch);
}

TEST(EncodingTest, EveryUnitSurvivesUtf8AndUtf16)
{
	Utf8Encoding utf8;
	Utf16Encoding utf16;
	// The counter is wider than 16 bits because a 16-bit one would wrap and never pass 0xFFFF. The
	// range includes lone surrogates, which standard UTF-8 does not allow but these encodings must
	// carry.
	for (uint32_t c = 0; c <= 0xFFFF; ++c)
	{
		const wchar_t unit = wchar_t(c);
		// The casts give both pointers one type, without which the braced list could not be
		// deduced.
		for (const IEncoding* encoding : { static_cast<const IEncoding*>(&utf8), static_cast<const IEncoding*>(&utf16) })
		{
			uint8_t bytes[IEncoding::MaxEncodedSize];
			const int32_t count = encoding->encode(&unit, 1, bytes);
			wchar_t decoded = 0;
			ASSERT_EQ(count, encoding->decode(bytes, count, decoded)) << std::hex << c;
			ASSERT_EQ(c, uint32_t(decoded)) << std::hex << c;
		}
	}
}

TEST(EncodingTest, Utf16)
{
	Utf16Encoding utf16;
	EXPECT_EQ((std::vector<uint8_t>{ 0x41, 0x00, 0x42, 0x00 }), encode(utf16, L"AB"));
	// The low byte comes first: 0x20AC is written as AC 20.
	EXPECT_EQ((std::vector<uint8_t>{ 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE }), encode(utf16, units({ 0x20AC, 0xD83D, 0xDE00 })));
	EXPECT_EQ((std::vector<uint8_t>{ 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE }), encode(utf16, units({ 0x20AC, 0x1F600 })));

	const uint8_t bytes[] = { 0x3D, 0xD8 };
	wchar_t ch = 0;
	EXPECT_EQ(2, utf16.decode(bytes, 2, ch));
	EXPECT_EQ(0xD83Du, uint32_t(ch));
	// Half a unit must not decode; zero and negative results are both accepted.
	EXPECT_GE(0, utf16.decode(bytes, 1, ch));
}

TEST(EncodingTest, StandardUtf8BothWays)
{
	struct Case
	{
		std::wstring wide;
		std::string utf8;
		std::wstring back;
	};
	// The third column differs from the first where the trip loses something: a wide element comes
	// back as a surrogate pair, and a lone surrogate or a value past 0x10FFFF as U+FFFD. The
	// letter after the lone surrogate is kept.
	const Case cases[] = {
		{ L"a\u00E9", "a\xC3\xA9", L"a\u00E9" },
		{ units({ 0xD83D, 0xDE00 }), "\xF0\x9F\x98\x80", units({ 0xD83D, 0xDE00 }) },
		{ units({ 0x1F600 }), "\xF0\x9F\x98\x80", units({ 0xD83D, 0xDE00 }) },
		{ units({ 0xD800, 0x78 }), "\xEF\xBF\xBDx", units({ 0xFFFD, 0x78 }) },
		{ units({ 0x110000 }), "\xEF\xBF\xBD", units({ 0xFFFD }) },
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ(c.utf8, core::utf16ToUtf8(c.wide));
		EXPECT_EQ(c.back, core::utf8ToUtf16(c.utf8));
	}
}

TEST(EncodingTest, Base64EncodeTable)
{
	struct Case
	{
		std::string bytes;
		std::wstring text;
	};
	// For "ab" the bits group into 24, 22 and 8, which are Y, W and I, and one = fills the group.
	// The last row passes its length because a plain literal would end at its first zero byte.
	const Case cases[] = {
		{ "", L"" },
		{ "a", L"YQ==" },
		{ "ab", L"YWI=" },
		{ "abc", L"YWJj" },
		{ "abcd", L"YWJjZA==" },
		{ std::string("\x00\xFF\x10", 3), L"AP8Q" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.text, Base64::encode(reinterpret_cast<const uint8_t*>(c.bytes.data()), uint32_t(c.bytes.size())));
}

TEST(EncodingTest, Base64WrapsAfterEvery76Characters)
{
	// Expected texts from Python's base64.b64encode, wrapped by hand after each 76 characters.
	std::vector<uint8_t> block(100);
	for (size_t i = 0; i < block.size(); ++i)
		block[i] = uint8_t(i);
	// 57 bytes fill a line of 76 characters. 100 bytes leave 43 for the second line, which makes
	// 60 characters and gets no line break.
	const std::wstring hundred =
		L"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4\n"
		L"OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiYw==";
	EXPECT_EQ(hundred, Base64::encode(block.data(), uint32_t(block.size())));
	EXPECT_EQ(block, Base64::decode(hundred));

	// 114 is 2 × 57, so the last line is full as well and the text ends with a line break.
	std::vector<uint8_t> twoLines(114);
	for (size_t i = 0; i < twoLines.size(); ++i)
		twoLines[i] = uint8_t(i * 7 + 3);
	const std::wstring twoLinesText =
		L"AwoRGB8mLTQ7QklQV15lbHN6gYiPlp2kq7K5wMfO1dzj6vH4/wYNFBsiKTA3PkVMU1phaG92fYSL\n"
		L"kpmgp661vMPK0djf5u30+wIJEBceJSwzOkFIT1ZdZGtyeYCHjpWco6qxuL/GzdTb4unw9/4FDBMa\n";
	EXPECT_EQ(twoLinesText, Base64::encode(twoLines.data(), uint32_t(twoLines.size())));
	EXPECT_EQ(twoLines, Base64::decode(twoLinesText));

	const std::vector<uint8_t> three = { 1, 2, 3 };
	EXPECT_EQ(4u, Base64::encode(three.data(), 3).size());
	const std::vector<uint8_t> line(57, 0);
	const std::wstring lineText = Base64::encode(line.data(), 57);
	ASSERT_EQ(77u, lineText.size());
	EXPECT_EQ(L'\n', lineText.back());
}

TEST(EncodingTest, Base64DecodeTable)
{
	struct Case
	{
		std::wstring text;
		std::string bytes;
	};
	// Blanks, line breaks and characters outside the alphabet are skipped. 'A' stands for six zero
	// bits, so "YQ" without padding gives 0x61 and two zero bytes, while "YQ==" gives one byte.
	const Case cases[] = {
		{ L"YW\nJj", "abc" },
		{ L"YQ==", "a" },
		{ L"YWI=", "ab" },
		{ L" Y W J j \r\n", "abc" },
		{ L"", "" },
		{ L"YWJjZA==", "abcd" },
		{ L"YQ", std::string("a\x00\x00", 3) },   // short group completed with 'A'
		{ L"*&^%", "" },
	};
	for (const Case& c : cases)
	{
		const std::vector<uint8_t> bytes = Base64::decode(c.text);
		EXPECT_EQ(c.bytes, std::string(bytes.begin(), bytes.end()));
	}
}
