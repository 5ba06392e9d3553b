/*
 * Tests Reader, which takes whole little-endian values and strings from a stream, and BitReader,
 * which takes bit fields starting at the top bit of each byte. The streams are small in-memory
 * ones built from literal bytes; variants of them deliver one byte at a time or record seeks. Many
 * tests also check the stream position, since both readers work on the caller's stream and must
 * consume no more than they need. Reads past the end have defined results, and these are tested as
 * well.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Core/Io/BitReader.h"
#include "Core/Io/BitWriter.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Io/Reader.h"
#include "Core/Io/Writer.h"

using namespace korvane;

namespace
{

// Holds the bytes in a base class of its own. Bases are constructed in the order they are
// declared, so with this one listed first in Bytes the data exists before MemoryStream is given a
// pointer to it.
struct ByteStore
{
	std::vector<uint8_t> bytes;
};

// Read-only memory stream over its own copy of the bytes (the store is built first).
class Bytes : private ByteStore, public MemoryStream
{
public:
	Bytes(std::initializer_list<uint8_t> bytes)
	:	Bytes(std::vector<uint8_t>(bytes))
	{
	}

	// The parameter hides the member of the same name and is empty after the move, so the pointer
	// and size have to be taken from ByteStore::bytes.
	explicit Bytes(std::vector<uint8_t> bytes)
	:	ByteStore{ std::move(bytes) }
	,	MemoryStream(ByteStore::bytes.data(), int32_t(ByteStore::bytes.size()), true, false)
	{
	}
};

// Hands out at most one byte per read, as a slow stream may.
class Trickle : public Bytes
{
public:
	using Bytes::Bytes;

	int32_t read(void* block, int32_t count) override
	{
		// The minimum only limits larger requests; a count of zero or below is passed on
		// unchanged.
		return Bytes::read(block, std::min(count, 1));
	}
};

// Remembers the seeks asked of it.
class SeekSpy : public Bytes
{
public:
	using Bytes::Bytes;

	// Records the request and then carries it out, so the position really moves and later reads
	// see the right bytes.
	int32_t seek(SeekOriginType origin, int32_t offset) override
	{
		seeks.push_back({ origin, offset });
		return Bytes::seek(origin, offset);
	}

	std::vector<std::pair<SeekOriginType, int32_t>> seeks;
};

}

TEST(ReaderTest, ValuesAreLittleEndian)
{
	// In order: 01 02 03 04 is 0x04030201, FE FF is -2, 80 is -128, 00 00 C0 3F is 0x3FC00000 or
	// 1.5f, then four FF and a single 9C.
	Bytes stream{ 0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0x80, 0x00, 0x00, 0xC0, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0x9C };
	Reader reader(&stream);

	int32_t i32 = 0;
	int16_t i16 = 0;
	int8_t i8 = 0;
	float f = 0.0f;
	uint32_t u32 = 0;
	uint8_t u8 = 0;
	reader >> i32 >> i16 >> i8 >> f >> u32 >> u8;

	EXPECT_EQ(0x04030201, i32);
	EXPECT_EQ(-2, i16);
	EXPECT_EQ(-128, i8);
	EXPECT_EQ(1.5f, f);
	EXPECT_EQ(0xFFFFFFFFu, u32);
	EXPECT_EQ(0x9C, u8);
	// The sizes 4 + 2 + 1 + 4 + 4 + 1 add up to 16, so there is no padding between values and no
	// reading ahead.
	EXPECT_EQ(16, stream.tell());
}

TEST(ReaderTest, UnsignedAndSignedReadTheSameBytes)
{
	Bytes stream{ 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x80 };
	Reader reader(&stream);
	uint16_t u16 = 0;
	int32_t i32 = 0;
	reader >> u16;
	// The stream is moved behind the reader's back, which works only as long as the reader keeps
	// no buffered bytes of its own.
	stream.seek(IStream::SeekSet, 0);
	reader >> i32;
	EXPECT_EQ(0xFFFF, u16);
	EXPECT_EQ(-1, i32);

	stream.seek(IStream::SeekSet, 4);
	int16_t i16 = 0;
	reader >> i16;
	EXPECT_EQ(-32768, i16);
}

TEST(ReaderTest, ShortValuesReadAsZero)
{
	// 01 02 03 04: the first 32-bit read takes everything, the second finds nothing.
	Bytes four{ 0x01, 0x02, 0x03, 0x04 };
	Reader reader(&four);
	// The 7 must be overwritten with 0; a failed read does not leave the old value in place.
	int32_t first = 0, second = 7;
	reader >> first >> second;
	EXPECT_EQ(0x04030201, first);
	EXPECT_EQ(0, second);

	struct Case
	{
		std::vector<uint8_t> bytes;
		int32_t size;
	};
	// Each row is at least one byte short of its value. The size 5 only selects the float branch
	// of the switch, and its row has three of the four bytes needed. The bytes that are there must
	// not show up in the result.
	const Case cases[] = {
		{ {}, 1 },
		{ { 0x11 }, 2 },
		{ { 0x11, 0x22, 0x33 }, 4 },
		{ { 0x11, 0x22, 0x33 }, 5 },    // float
	};
	for (const Case& c : cases)
	{
		Bytes stream(c.bytes);
		Reader r(&stream);
		uint8_t u8 = 9;
		uint16_t u16 = 9;
		uint32_t u32 = 9;
		float f = 9.0f;
		switch (c.size)
		{
		case 1: r >> u8; EXPECT_EQ(0, u8); break;
		case 2: r >> u16; EXPECT_EQ(0, u16); break;
		case 4: r >> u32; EXPECT_EQ(0u, u32); break;
		default: r >> f; EXPECT_EQ(0.0f, f); break;
		}
	}
}

TEST(ReaderTest, BooleanIsAnyNonZeroByte)
{
	Bytes stream{ 0x02, 0x00, 0x01, 0xFF };
	Reader reader(&stream);
	// Each element starts as the opposite of what is expected, so a read that stored nothing would
	// be noticed.
	bool values[5] = { false, true, false, false, true };
	reader >> values[0] >> values[1] >> values[2] >> values[3] >> values[4];
	EXPECT_TRUE(values[0]);
	EXPECT_FALSE(values[1]);
	EXPECT_TRUE(values[2]);
	EXPECT_TRUE(values[3]);
	EXPECT_FALSE(values[4]);    // past the end
}

TEST(ReaderTest, ValuesDeliveredInPiecesAreWhole)
{
	// A value of four bytes takes four reads here and each string unit takes two, so a short read
	// must not be mistaken for the end of the stream.
	Trickle stream{ 0x78, 0x56, 0x34, 0x12, 0x41, 0x00, 0x00, 0x00 };
	Reader reader(&stream);
	uint32_t value = 0;
	std::wstring text;
	reader >> value;
	reader.readString(text);
	EXPECT_EQ(0x12345678u, value);
	EXPECT_EQ(L"A", text);
}

TEST(ReaderTest, ReadStringStopsAtTheZeroUnit)
{
	Bytes stream{ 0x41, 0x00, 0x42, 0x00, 0x00, 0x00, 0x43, 0x00 };
	Reader reader(&stream);
	// The old content has to be replaced, not appended to.
	std::wstring text = L"left over";
	reader.readString(text);
	EXPECT_EQ(L"AB", text);
	// Two units plus the terminator make 6 bytes, which leaves the stream at the start of the next
	// string.
	EXPECT_EQ(6, stream.tell());

	// The rest has no terminator: the string ends with the stream.
	reader.readString(text);
	EXPECT_EQ(L"C", text);
	reader.readString(text);
	EXPECT_EQ(L"", text);
}

TEST(ReaderTest, ReadStringKeepsUnitsAsTheyAre)
{
	// U+1F600 as a surrogate pair, U+00E9, and a half unit at the end.
	Bytes stream{ 0x3D, 0xD8, 0x00, 0xDE, 0xE9, 0x00, 0x7A };
	Reader reader(&stream);
	std::wstring text;
	reader.readString(text);
	// The lone 7A at the end is half a unit and is dropped. The surrogate pair stays two units
	// instead of becoming one character.
	ASSERT_EQ(3u, text.size());
	EXPECT_EQ(wchar_t(0xD83D), text[0]);
	EXPECT_EQ(wchar_t(0xDE00), text[1]);
	EXPECT_EQ(wchar_t(0x00E9), text[2]);
}

TEST(ReaderTest, RawReadsAndSkips)
{
	SeekSpy stream{ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
	Reader reader(&stream);

	uint8_t block[8] = {};
	EXPECT_EQ(2, reader.read(block, 2));
	EXPECT_EQ(0, std::memcmp(block, "\x01\x02", 2));

	// Returns the new position, 2 + 3 = 5, and gets there with a single relative seek instead of
	// reading the bytes.
	EXPECT_EQ(5, reader.skip(3));
	ASSERT_EQ(1u, stream.seeks.size());
	EXPECT_EQ(IStream::SeekCurrent, stream.seeks[0].first);
	EXPECT_EQ(3, stream.seeks[0].second);

	// Two elements of two bytes, then only what is left.
	EXPECT_EQ(4, reader.read(block, 2, 2));
	EXPECT_EQ(0, std::memcmp(block, "\x06\x07\x08\x09", 4));
	// The result counts bytes, not elements: a single byte is left, which is less than one
	// element.
	EXPECT_EQ(1, reader.read(block, 2, 2));
	EXPECT_EQ(0, reader.read(block, 1));
}

TEST(ReaderTest, ElementReadThatCannotBeCountedFails)
{
	Bytes stream{ 1, 2, 3, 4 };
	Reader reader(&stream);
	uint8_t block[4];
	// 0x40000000 times 4 is 2^32, which does not fit in 32 bits. Both this and a negative factor
	// have to fail before anything is read, so the position stays at 0.
	EXPECT_EQ(-1, reader.read(block, 0x40000000, 4));
	EXPECT_EQ(-1, reader.read(block, -1, 4));
	EXPECT_EQ(0, stream.tell());
}

TEST(BitReaderTest, FieldsMostSignificantBitFirst)
{
	// B4 = 1011 0100: 101 is 5, then 10100 is -12 as a signed 5-bit field.
	Bytes stream{ 0xB4, 0xFF };
	BitReader reader(&stream);
	EXPECT_EQ(5u, reader.readUnsigned(3));
	EXPECT_EQ(-12, reader.readSigned(5));
	// The fields of 3 and 5 bits used up the first byte exactly, so the byte read starts at FF.
	EXPECT_EQ(0xFF, reader.readUInt8());
}

TEST(BitReaderTest, FieldsCrossBytes)
{
	Bytes stream{ 0x12, 0x34, 0x56, 0x78, 0x9A };
	BitReader reader(&stream);
	// The widths 4, 12 and 24 split the hex digits as 1, 234 and 56789A; the last two fields end
	// on byte boundaries.
	EXPECT_EQ(0x1u, reader.readUnsigned(4));
	EXPECT_EQ(0x234u, reader.readUnsigned(12));
	EXPECT_EQ(0x56789A, int32_t(reader.readUnsigned(24)));

	Bytes full{ 0x80, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFE };
	BitReader wide(&full);
	// At the full width of 32 there are no bits left to fill, so sign extension must leave the
	// value as it is.
	EXPECT_EQ(0x80000001u, wide.readUnsigned(32));
	EXPECT_EQ(-2, wide.readSigned(32));
}

TEST(BitReaderTest, SignExtension)
{
	struct Case
	{
		uint8_t byte;
		int32_t bits;
		int32_t expected;
	};
	// The field is the top bits of the byte, and its first bit is the sign: 0x60 starts with 011,
	// which is 3, while 0x80 starts with 100, which is -4. A field of one bit can only be 0 or -1.
	const Case cases[] = {
		{ 0x80, 1, -1 },
		{ 0x00, 1, 0 },
		{ 0x7F, 8, 127 },
		{ 0x80, 8, -128 },
		{ 0xFF, 8, -1 },
		{ 0x60, 3, 3 },
		{ 0xE0, 3, -1 },
		{ 0x80, 3, -4 },
	};
	for (const Case& c : cases)
	{
		Bytes stream{ c.byte };
		BitReader reader(&stream);
		// The cast prints the byte as a number; a uint8_t would be printed as a character.
		EXPECT_EQ(c.expected, reader.readSigned(c.bits)) << int(c.byte) << " " << c.bits;
	}
}

TEST(BitReaderTest, EmptyFieldsReadNothing)
{
	Bytes stream{ 0xAA };
	BitReader reader(&stream);
	EXPECT_EQ(0u, reader.readUnsigned(0));
	EXPECT_EQ(0u, reader.readUnsigned(-3));
	EXPECT_EQ(0, reader.readSigned(0));
	// A width of zero or less does not even fetch the first byte, so the next bit read is the top
	// bit of AA.
	EXPECT_EQ(0, stream.tell());
	EXPECT_TRUE(reader.readBit());
}

TEST(BitReaderTest, SkipSeeksWholeBytes)
{
	// Fresh reader: 20 bits are two whole bytes by seeking and 4 bits of the third.
	SeekSpy stream{ 0x00, 0x00, 0xA5, 0x3C };
	BitReader reader(&stream);
	reader.skip(20);
	ASSERT_EQ(1u, stream.seeks.size());
	EXPECT_EQ(IStream::SeekCurrent, stream.seeks[0].first);
	EXPECT_EQ(2, stream.seeks[0].second);
	// Two bytes were passed by seeking, and the third was fetched to use up its first 4 bits. Its
	// low half, 5, comes next.
	EXPECT_EQ(3, stream.tell());
	EXPECT_EQ(0x5u, reader.readUnsigned(4));
	EXPECT_EQ(0x3Cu, reader.readUnsigned(8));
}

TEST(BitReaderTest, SkipUsesTheCurrentByteFirst)
{
	struct Case
	{
		int32_t before;
		int32_t skip;
		uint32_t next8;
	};
	// Bytes 0F F0 5A C3 81: the next 8 bits after `before` + `skip` bits.
	const Case cases[] = {
		{ 3, 2, 0xFE },     // stays inside the first byte
		{ 3, 5, 0xF0 },     // exactly to its end
		{ 3, 13, 0x5A },    // rest of the byte, one whole byte
		{ 1, 22, 0x61 },    // rest, two whole bytes, one bit
		{ 0, 0, 0x0F },
		{ 2, -4, 0x3F },
	};
	for (const Case& c : cases)
	{
		Bytes stream{ 0x0F, 0xF0, 0x5A, 0xC3, 0x81 };
		BitReader reader(&stream);
		reader.readUnsigned(c.before);
		reader.skip(c.skip);
		EXPECT_EQ(c.next8, reader.readUnsigned(8)) << c.before << " + " << c.skip;
	}
}

TEST(BitReaderTest, ByteReadsDropTheUnreadBits)
{
	Bytes stream{ 0xF0, 0x34, 0x12, 0xFE, 0xFF, 0x80, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF };
	BitReader reader(&stream);
	EXPECT_EQ(0x7u, reader.readUnsigned(3));
	// The 5 bits left of F0 are thrown away and the value starts at the next byte. Whole values
	// are little-endian, unlike bit fields, so 34 12 gives 0x1234.
	EXPECT_EQ(0x1234, reader.readUInt16());
	EXPECT_EQ(-2, reader.readInt16());
	EXPECT_TRUE(reader.readBit());
	EXPECT_EQ(0x12345678u, reader.readUInt32());
	EXPECT_EQ(-1, reader.readInt32());
	EXPECT_EQ(0, reader.readUInt8());    // past the end
}

TEST(BitReaderTest, AlignByteStartsAtTheNextByte)
{
	Bytes stream{ 0xFF, 0x40 };
	BitReader reader(&stream);
	reader.readUnsigned(2);
	reader.alignByte();
	// The remaining 6 bits of FF are dropped, and the field is the upper half of 40.
	EXPECT_EQ(0x4u, reader.readUnsigned(4));
}

TEST(BitReaderTest, PastTheEndRepeatsTheLastByte)
{
	// The failed refill keeps C3 = 1100 0011 and hands out its bits from bit 7 again.
	Bytes stream{ 0xC3 };
	BitReader reader(&stream);
	EXPECT_EQ(0xC3u, reader.readUnsigned(8));
	// Bit fields differ here from readUInt8, which gives 0 past the end.
	EXPECT_EQ(0x6u, reader.readUnsigned(3));
	EXPECT_EQ(1, stream.tell());
}

TEST(BitReaderTest, StreamIsSharedWithTheCaller)
{
	Bytes stream{ 0xAB, 0xCD };
	BitReader reader(&stream);
	reader.readUnsigned(4);
	Ref<IStream> shared = reader.getStream();
	EXPECT_EQ(&stream, shared.ptr());
	uint8_t next = 0;
	EXPECT_EQ(1, shared->read(&next, 1));
	// The reader has taken just the byte it is working on, so a direct read continues with the one
	// after it.
	EXPECT_EQ(0xCD, next);
}
