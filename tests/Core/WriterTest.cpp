/*
 * Checks the byte layout that the binary writer gives to a memory stream, and that the reader
 * takes the same values back in the same order. A bit writer is checked for leaving its stream
 * alone when no bits were put in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Core/Io/BitWriter.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/Reader.h"
#include "Core/Io/Writer.h"

using namespace korvane;

TEST(WriterTest, ValuesAreLittleEndian)
{
	DynamicMemoryStream stream;
	Writer writer(&stream);
	writer << uint16_t(0x1234) << true << false << int8_t(-1) << uint8_t(0x80) << int16_t(-2)
		<< int32_t(0x01020304) << uint32_t(0xCAFEBABE) << 1.5f;

	// The low byte comes first: -2 in 16 bits is 0xFFFE and goes out as FE FF, and 1.5 is
	// 0x3FC00000. A bool takes one byte.
	const std::vector<uint8_t> expected = {
		0x34, 0x12,
		0x01,
		0x00,
		0xFF,
		0x80,
		0xFE, 0xFF,
		0x04, 0x03, 0x02, 0x01,
		0xBE, 0xBA, 0xFE, 0xCA,
		0x00, 0x00, 0xC0, 0x3F,
	};
	EXPECT_EQ(expected, stream.getBuffer());
}

TEST(WriterTest, RawBlocksGoAsTheyAre)
{
	DynamicMemoryStream stream;
	Writer writer(&stream);
	writer.write("\x00\x01\x02", 3);
	writer.write("ignored", 0);
	// No length goes in front of a block, and a size of 0 adds nothing.
	EXPECT_EQ((std::vector<uint8_t>{ 0x00, 0x01, 0x02 }), stream.getBuffer());
}

TEST(WriterTest, ReaderReadsBackWhatWasWritten)
{
	std::vector<uint8_t> buffer;
	{
		// The bytes go to the caller's buffer, which outlives this stream and feeds the reader
		// below.
		DynamicMemoryStream out(&buffer, false, true);
		Writer writer(&out);
		writer << std::numeric_limits<int32_t>::min() << std::numeric_limits<uint32_t>::max()
			<< int16_t(-32768) << uint16_t(65535) << int8_t(-128) << true
			<< std::numeric_limits<float>::max() << -0.0f << std::numeric_limits<float>::denorm_min();
		// Text is stored as 16-bit units up to a closing zero, with the surrogate pair kept as two
		// units.
		const uint16_t text[] = { 0x48, 0xD83D, 0xDE00, 0 };
		writer.write(text, sizeof(text));
	}

	DynamicMemoryStream in(&buffer, true, false);
	Reader reader(&in);
	int32_t i32 = 0;
	uint32_t u32 = 0;
	int16_t i16 = 0;
	uint16_t u16 = 0;
	int8_t i8 = 0;
	bool flag = false;
	// Starts at 1 so that a skipped read would show.
	float big = 0.0f, negativeZero = 1.0f, tiny = 0.0f;
	std::wstring text;
	reader >> i32 >> u32 >> i16 >> u16 >> i8 >> flag >> big >> negativeZero >> tiny;
	reader.readString(text);

	EXPECT_EQ(std::numeric_limits<int32_t>::min(), i32);
	EXPECT_EQ(std::numeric_limits<uint32_t>::max(), u32);
	EXPECT_EQ(-32768, i16);
	EXPECT_EQ(65535, u16);
	EXPECT_EQ(-128, i8);
	EXPECT_TRUE(flag);
	EXPECT_EQ(std::numeric_limits<float>::max(), big);
	// Negative zero compares equal to zero, so the sign bit is tested.
	EXPECT_TRUE(std::signbit(negativeZero));
	EXPECT_EQ(std::numeric_limits<float>::denorm_min(), tiny);
	EXPECT_EQ((std::wstring{ L'H', wchar_t(0xD83D), wchar_t(0xDE00) }), text);
	EXPECT_EQ(0, in.available());
}

TEST(WriterTest, BitWriterWithNothingPendingWritesNothing)
{
	DynamicMemoryStream stream;
	{
		// The scope ends the writer before the check, so its destructor is covered as well as
		// flush.
		BitWriter writer(&stream);
		writer.flush();
	}
	EXPECT_TRUE(stream.getBuffer().empty());
}
