/*
 * Checks text output from the stream operators down to the bytes in a memory stream. A stream
 * splits text after line ends, puts tabs in front of what follows and passes the pieces to its
 * buffer, which collects them or encodes them. Tabs are written late, with the first text of a new
 * line and not with the line end before it, and many of the expected strings depend on this.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/EncodedStreamBuffer.h"
#include "Core/Io/FileOutputStream.h"
#include "Core/Io/StringOutputStream.h"
#include "Core/Io/Utf16Encoding.h"
#include "Core/Io/Utf8Encoding.h"

using namespace korvane;

namespace
{

// Records every piece the stream hands over, so tests see how text was split.
class PieceBuffer : public IOutputStreamBuffer
{
public:
	// Returning the full count reports the whole piece as taken.
	int32_t write(const wchar_t* characters, int32_t count) override
	{
		pieces.emplace_back(characters, size_t(count));
		return count;
	}

	std::vector<std::wstring> pieces;
};

// A stream that takes nothing.
class FullStream : public DynamicMemoryStream
{
public:
	// Zero bytes taken is the failure that the encoding buffer is expected to report as -1.
	int32_t write(const void*, int32_t) override { return 0; }
};

}

TEST(OutputStreamTest, IndentedLines)
{
	StringOutputStream ss;
	ss << IncreaseIndent << IncreaseIndent;
	ss << L'a' << Endl << L'b';
	EXPECT_EQ(L"a\r\n\t\tb", ss.str());

	StringOutputStream twice;
	twice.increaseIndent();
	// No tab comes first, because the indent is due only after a line end. The second Endl writes
	// the tab of its otherwise empty line, and the line after it gets none since nothing follows.
	twice << Endl << Endl;
	EXPECT_EQ(L"\r\n\t\r\n", twice.str());

	// A text's own line feeds start indented lines too (line feed ends a line in CR LF mode).
	StringOutputStream text;
	text << IncreaseIndent << L"x" << Endl << L"one\ntwo\r\nthree";
	EXPECT_EQ(L"x\r\n\tone\n\ttwo\r\n\tthree", text.str());
}

TEST(OutputStreamTest, IndentLimits)
{
	StringOutputStream ss;
	// The indent stops at 37, and later at 0, so surplus steps in either direction are ignored.
	for (int32_t i = 0; i < 40; ++i)
		ss << IncreaseIndent;
	EXPECT_EQ(37, ss.getIndent());
	ss << Endl << L"x";
	EXPECT_EQ(L"\r\n" + std::wstring(37, L'\t') + L"x", ss.str());

	for (int32_t i = 0; i < 40; ++i)
		ss << DecreaseIndent;
	EXPECT_EQ(0, ss.getIndent());
	ss.reset();
	ss << Endl << L"y";
	EXPECT_EQ(L"\r\ny", ss.str());
}

TEST(OutputStreamTest, LineEndModes)
{
	struct Case
	{
		OutputStream::LineEnd mode;
		OutputStream::LineEnd stored;
		std::wstring text;
		std::wstring expected;
	};
	// The mode picks the character after which a tab is due; the text's own line ends pass through
	// unchanged. In CR mode the tab therefore lands between CR and LF, and in LF mode a lone CR
	// starts no line. Auto is stored as CR LF here.
	const Case cases[] = {
		{ OutputStream::LineEndLf, OutputStream::LineEndLf, L"x\r\ny", L"x\r\n\ty" },
		{ OutputStream::LineEndLf, OutputStream::LineEndLf, L"x\ry", L"x\ry" },
		{ OutputStream::LineEndCr, OutputStream::LineEndCr, L"x\r\ny", L"x\r\t\ny" },
		{ OutputStream::LineEndCrLf, OutputStream::LineEndCrLf, L"x\r\ny", L"x\r\n\ty" },
		{ OutputStream::LineEndAuto, OutputStream::LineEndCrLf, L"x\ny", L"x\n\ty" },
	};
	for (const Case& c : cases)
	{
		Ref<PieceBuffer> buffer = new PieceBuffer();
		OutputStream os(buffer, c.mode);
		EXPECT_EQ(c.stored, os.getLineEnd());
		os.increaseIndent();
		os << c.text;
		std::wstring all;
		for (const std::wstring& piece : buffer->pieces)
			all += piece;
		EXPECT_EQ(c.expected, all);
	}

	struct EndlCase
	{
		OutputStream::LineEnd mode;
		std::wstring expected;
	};
	// Unlike line ends within a text, Endl writes the sequence of the mode.
	const EndlCase endls[] = {
		{ OutputStream::LineEndCrLf, L"a\r\n\tb" },
		{ OutputStream::LineEndCr, L"a\r\tb" },
		{ OutputStream::LineEndLf, L"a\n\tb" },
	};
	for (const EndlCase& c : endls)
	{
		StringOutputStream ss;
		ss.setLineEnd(c.mode);
		ss << IncreaseIndent << L"a" << Endl << L"b";
		EXPECT_EQ(c.expected, ss.str());
	}
}

TEST(OutputStreamTest, TextGoesToTheBufferInLineSegments)
{
	Ref<PieceBuffer> buffer = new PieceBuffer();
	OutputStream os(buffer, OutputStream::LineEndLf);
	os.increaseIndent();
	os.puts(L"ab\ncd\n");
	os.puts(L"");
	os.puts(nullptr);
	// The tab is a piece of its own, and the final line feed is followed by none. Empty and null
	// text produce no piece.
	EXPECT_EQ((std::vector<std::wstring>{ L"ab\n", L"\t", L"cd\n" }), buffer->pieces);
}

TEST(OutputStreamTest, WithoutBufferTextIsDropped)
{
	OutputStream os(nullptr, OutputStream::LineEndLf);
	// Dropped for good: neither the text nor the line end may turn up once a buffer is set.
	os << L"nothing" << Endl << 12;

	Ref<PieceBuffer> buffer = new PieceBuffer();
	os.setBuffer(buffer);
	EXPECT_EQ(buffer.ptr(), os.getBuffer());
	os << L"x";
	os.setBuffer(nullptr);
	os << L"y";
	EXPECT_EQ((std::vector<std::wstring>{ L"x" }), buffer->pieces);
}

TEST(OutputStreamTest, Operands)
{
	struct Case
	{
		std::wstring written;
		std::wstring expected;
	};
	// 8-bit integers are written as characters, wider ones as decimal numbers. The signed -23 is
	// widened with its sign to 0xFFE9, while the unsigned byte 0xE9 stays 0xE9.
	const Case cases[] = {
		{ toString(int8_t(65)), L"A" },
		{ toString(uint8_t(0xE9)), L"\xE9" },
		{ toString(int8_t(-23)), std::wstring(1, wchar_t(0xFFE9)) },
		{ toString(uint16_t(65)), L"65" },
		{ toString(int16_t(-32768)), L"-32768" },
		{ toString(int32_t(-2147483647 - 1)), L"-2147483648" },
		{ toString(uint32_t(4000000000u)), L"4000000000" },
		{ toString(int64_t(-5000000000)), L"-5000000000" },
		{ toString(uint64_t(0)), L"0" },
		{ toString(1.5f), L"1.5" },
		{ toString(0.1f), L"0.1" },
		{ toString(2.0f), L"2" },
		{ toString(-0.25), L"-0.25" },
		{ toString(1.0e20f), L"1e+20" },
		{ toString(wchar_t(0x20AC)), std::wstring(1, wchar_t(0x20AC)) },
		{ toString(std::wstring(L"text")), L"text" },
		{ toString<const wchar_t*>(L"zero-terminated"), L"zero-terminated" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.expected, c.written);
}

TEST(OutputStreamTest, StringOutputStreamState)
{
	StringOutputStream ss;
	EXPECT_TRUE(ss.empty());
	EXPECT_EQ(L"", ss.str());
	EXPECT_EQ(OutputStream::LineEndCrLf, ss.getLineEnd());
	EXPECT_EQ(6, ss.getDecimals());
	EXPECT_EQ(0, ss.getIndent());
	ss << L"abc" << 12;
	EXPECT_FALSE(ss.empty());
	EXPECT_EQ(L"abc12", ss.str());
	// Reading the text does not consume it; only reset empties the stream.
	EXPECT_EQ(L"abc12", ss.str());
	ss.reset();
	EXPECT_TRUE(ss.empty());
	ss << L"d";
	EXPECT_EQ(L"d", ss.str());

	Ref<StringOutputStream> heap = new StringOutputStream();
	*heap << L"on the heap";
	EXPECT_EQ(L"on the heap", heap->str());
}

TEST(OutputStreamTest, FileOutputStreamEncodesAtOnce)
{
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream();
	FileOutputStream os(stream, new Utf8Encoding());
	EXPECT_EQ(OutputStream::LineEndCrLf, os.getLineEnd());

	os << std::wstring(1, wchar_t(0xE9));
	// The bytes are there without a flush or close.
	EXPECT_EQ((std::vector<uint8_t>{ 0xC3, 0xA9 }), stream->getBuffer());

	os << Endl << IncreaseIndent << L"a" << Endl << std::wstring{ wchar_t(0xD83D), wchar_t(0xDE00) };
	// IncreaseIndent comes after Endl and still affects the line with "a", since its tab was not
	// yet written. The two surrogates are encoded one by one, three bytes each: 0xD83D gives ED A0
	// BD and 0xDE00 gives ED B8 80, not one four-byte sequence.
	EXPECT_EQ((std::vector<uint8_t>{ 0xC3, 0xA9, 0x0D, 0x0A, 0x09, 0x61, 0x0D, 0x0A, 0x09, 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80 }),
		stream->getBuffer());
}

TEST(OutputStreamTest, EncodedStreamBuffer)
{
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream();
	Ref<EncodedStreamBuffer> buffer = new EncodedStreamBuffer(stream, new Utf16Encoding());
	// The result counts characters, not bytes: two characters give four bytes, low byte first.
	EXPECT_EQ(2, buffer->write(L"AB", 2));
	EXPECT_EQ((std::vector<uint8_t>{ 0x41, 0x00, 0x42, 0x00 }), stream->getBuffer());

	// A long piece after a short one: the byte buffer grows.
	const std::wstring longText(5000, L'z');
	EXPECT_EQ(5000, buffer->write(longText.data(), 5000));
	// Four bytes from the first write plus 5000 characters of two bytes each.
	EXPECT_EQ(4u + 10000u, stream->getBuffer().size());
	EXPECT_EQ(0, buffer->write(L"", 0));

	Ref<EncodedStreamBuffer> failing = new EncodedStreamBuffer(new FullStream(), new Utf8Encoding());
	// A stream that takes nothing and a missing stream both give -1, which keeps failure distinct
	// from the 0 of an empty write.
	EXPECT_EQ(-1, failing->write(L"x", 1));

	Ref<EncodedStreamBuffer> noStream = new EncodedStreamBuffer(nullptr, new Utf8Encoding());
	EXPECT_EQ(-1, noStream->write(L"x", 1));
}
