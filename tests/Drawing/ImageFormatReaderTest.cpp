/*
 * Feeds hand-built and altered files to the BMP, TGA and PCX readers to check row order, padding,
 * masks, run lengths and size limits. Bytes chains field writers into a file, the header functions
 * fill in the fixed part, and a test appends pixels or damages single bytes. readWith decodes the
 * result with a new reader, and expectRefused runs a table of bad files and compares the log
 * lines. One further test checks that the BMP, GIF and JPEG formats refuse to write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Core/Io/DynamicMemoryStream.h"
#include "Drawing/ImageFormatBmp.h"
#include "Drawing/ImageFormatGif.h"
#include "Drawing/ImageFormatJpeg.h"
#include "Drawing/ImageFormatPcx.h"
#include "Drawing/ImageFormatTga.h"
#include "DrawingTestSupport.h"

using namespace korvane;
using namespace korvane::drawing;
using namespace korvane::drawing::test;

namespace
{

//! Bytes of a file, built field by field (little-endian).
class Bytes
{
public:
	// Keeps the low eight bits, which lets u16 and u32 pass shifted values without masking:
	// u16(0x1234) appends 0x34, then 0x12.
	Bytes& u8(uint32_t value)
	{
		data.push_back(uint8_t(value));
		return *this;
	}

	Bytes& u16(uint32_t value) { return u8(value).u8(value >> 8); }

	Bytes& u32(uint32_t value) { return u16(value).u16(value >> 16); }

	Bytes& raw(std::initializer_list<uint8_t> bytes)
	{
		data.insert(data.end(), bytes);
		return *this;
	}

	Bytes& zeros(size_t count)
	{
		data.insert(data.end(), count, 0);
		return *this;
	}

	std::vector<uint8_t> data;
};

//! A 24-bit bitmap header; the pixel data follows at offset 54.
Bytes bmpHeader(int32_t width, int32_t height, uint16_t bitsPerPixel = 24)
{
	// The file header takes 14 bytes and the info header 40, hence the data offset 54. Tests patch
	// by position: byte 10 starts the data offset and byte 30 the compression field.
	Bytes b;
	b.raw({ 'B', 'M' }).u32(0).u16(0).u16(0).u32(54);
	// The cast keeps the bits of a negative size, so -1 is written as four 0xFF bytes.
	b.u32(40).u32(uint32_t(width)).u32(uint32_t(height)).u16(1).u16(bitsPerPixel).u32(0).zeros(20);
	return b;
}

Bytes tgaHeader(uint8_t imageType, uint16_t width, uint16_t height, uint8_t depth, uint8_t descriptor)
{
	// 18 bytes with no ID field and no colour map, so pixels follow directly. The descriptor is
	// the last byte, at offset 17.
	Bytes b;
	b.u8(0).u8(0).u8(imageType).u16(0).u16(0).u8(0).u16(0).u16(0).u16(width).u16(height).u8(depth).u8(descriptor);
	return b;
}

Bytes pcxHeader(uint16_t minX, uint16_t minY, uint16_t maxX, uint16_t maxY, uint16_t bytesPerLine)
{
	// 128 bytes in all. The corners are inclusive, so the width is maxX - minX + 1, and
	// bytesPerLine may be larger than that.
	Bytes b;
	b.u8(10).u8(5).u8(1).u8(8).u16(minX).u16(minY).u16(maxX).u16(maxY).u16(72).u16(72).zeros(48);
	b.u8(0).u8(1).u16(bytesPerLine).u16(1).u16(0).u16(0).zeros(54);
	return b;
}

std::vector<uint8_t> pixelBytes(const Image& image)
{
	return std::vector<uint8_t>(image.getData(), image.getData() + image.getDataSize());
}

// The parameter is a copy, so a test can go on changing its own bytes and read them again.
template <typename Format>
Ref<Image> readWith(std::vector<uint8_t> bytes)
{
	Format format;
	return format.read(streamOver(bytes));
}

struct RefuseCase
{
	const char* name;
	std::vector<uint8_t> bytes;
	const wchar_t* message;  // null: refused without a message
};

// Each file gets its own capture and reader. A null message demands silence, not just any refusal.
template <typename Format>
void expectRefused(const std::vector<RefuseCase>& cases)
{
	for (const RefuseCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		LogCapture errors(log::error);
		EXPECT_FALSE(readWith<Format>(c.bytes));
		if (c.message)
			EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ c.message });
		else
			EXPECT_TRUE(errors.lines().empty());
	}
}

}

TEST(ImageFormatBmpTest, RowsArePaddedAndStoredBottomUp)
{
	// Width 3 at 24 bits: 9 bytes of pixels and 3 of padding per row.
	Bytes file = bmpHeader(3, 2);
	file.raw({ 1, 2, 3, 4, 5, 6, 7, 8, 9 }).raw({ 0xEE, 0xEE, 0xEE });
	file.raw({ 11, 12, 13, 14, 15, 16, 17, 18, 19 }).raw({ 0xEE, 0xEE, 0xEE });

	Ref<Image> image = readWith<ImageFormatBmp>(file.data);
	ASSERT_TRUE(image);
	EXPECT_EQ(image->getPixelFormat(), PixelFormat::getBgr24());
	// The row stored last comes out first, and the padding bytes are gone.
	EXPECT_EQ(pixelBytes(*image), (std::vector<uint8_t>{ 11, 12, 13, 14, 15, 16, 17, 18, 19, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));

	// The last row's padding may be missing.
	file.data.resize(file.data.size() - 3);
	image = readWith<ImageFormatBmp>(file.data);
	ASSERT_TRUE(image);
	// Pixels are stored blue first, so the bytes 11, 12, 13 give a red of 13.
	EXPECT_EQ(image->getPixel(0, 0), ColorRgbaF(13 / 255.0f, 12 / 255.0f, 11 / 255.0f, 0.0f));
}

TEST(ImageFormatBmpTest, DamagedFilesAreRefused)
{
	// Sizes are chosen at the edge. A 2 x 2 image has rows of 8 bytes, of which the last may lack
	// its 2 padding bytes: 14 are needed and 13 given. 65536 x 65536 is 2^32 pixels, which would
	// wrap to 0 in 32 bits. The cut at 40 falls inside the last 20 header bytes.
	expectRefused<ImageFormatBmp>({
		{ "empty", {}, L"Invalid BMP file header" },
		{ "wrong magic", Bytes().raw({ 'B', 'N' }).zeros(60).data, L"Invalid BMP file header" },
		{ "compressed", [] { Bytes b = bmpHeader(1, 1); b.data[30] = 1; return b.zeros(4).data; }(), L"Invalid BMP, only BI_RGB supported" },
		{ "4 bits", bmpHeader(1, 1, 4).zeros(4).data, L"Unsupported BMP, must be at least 16 bit color depth (not 4)" },
		{ "header cut in the skipped part", [] { Bytes b = bmpHeader(1, 1); b.data.resize(40); return b.data; }(), L"BMP read failed; unexpected end of stream" },
		{ "top-down rows", bmpHeader(1, -1).zeros(4).data, L"BMP read failed; image size 1 x -1 out of range" },
		{ "negative width", bmpHeader(-1, 1).zeros(4).data, L"BMP read failed; image size -1 x 1 out of range" },
		{ "huge", bmpHeader(0x10000, 0x10000).zeros(4).data, L"BMP read failed; image size 65536 x 65536 out of range" },
		{ "pixels missing", bmpHeader(2, 2).zeros(8 + 5).data, L"BMP read failed; unexpected end of stream" },
		{ "data offset beyond the end", [] { Bytes b = bmpHeader(1, 1); b.data[10] = 200; return b.zeros(4).data; }(), L"BMP read failed; unexpected end of stream" },
	});
}

TEST(ImageFormatReaderTest, ReadOnlyFormatsWriteNothing)
{
	Ref<Image> image = new Image(PixelFormat::getBgr24(), 1, 1);
	Ref<IImageFormat> formats[] = { new ImageFormatBmp(), new ImageFormatGif(), new ImageFormatJpeg() };
	for (const Ref<IImageFormat>& format : formats)
	{
		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream();
		EXPECT_FALSE(format->write(stream, image));
		// A refused write must leave the stream empty, without even a header.
		EXPECT_TRUE(stream->getBuffer().empty());
	}
}

TEST(ImageFormatTgaTest, RightToLeftColumnsAreMirrored)
{
	std::vector<uint8_t> bytes = fixture("tga-24-top.tga");
	const std::vector<uint8_t> expected = fixture("tga-24-top.tga.rgba");
	// Bit 5 of the descriptor means that rows run top down. Setting bit 4 as well declares columns
	// from right to left, so the pixels are mirrored below to match and the picture stays the
	// same.
	ASSERT_EQ(bytes[17], 0x20);
	bytes[17] = 0x30;
	for (int32_t y = 0; y < 10; ++y)
	{
		// Rows of 13 x 3 = 39 bytes start behind the 18-byte header.
		uint8_t* row = bytes.data() + 18 + y * 13 * 3;
		// Swaps columns 0 and 12, 1 and 11, and so on to 5 and 7; column 6 is the middle and
		// stays.
		for (int32_t x = 0; x < 13 / 2; ++x)
			std::swap_ranges(row + x * 3, row + x * 3 + 3, row + (12 - x) * 3);
	}

	Ref<Image> image = readWith<ImageFormatTga>(bytes);
	ASSERT_TRUE(image);
	const std::vector<uint8_t> actual = rgbaBytes(*image);
	ASSERT_EQ(actual.size(), expected.size());
	// Compares three bytes of each pixel and leaves alpha out, as a 24-bit file has none.
	for (size_t i = 0; i < actual.size(); i += 4)
		ASSERT_TRUE(std::equal(actual.begin() + i, actual.begin() + i + 3, expected.begin() + i)) << "pixel " << i / 4;
}

TEST(ImageFormatTgaTest, AlphaBitsComeFromTheDescriptor)
{
	struct Case
	{
		uint8_t descriptor;
		uint32_t alphaMask;
		uint8_t alpha;  // alpha of the pixel B, G, R, 0xC4 in eight bits
	};
	// The low four bits of the descriptor count the alpha bits, and the mask grows from bit 24.
	// One bit gives 0x01000000, and as the lowest bit of 0xC4 is 0, alpha reads 0. A count of 15
	// is cut to the eight bits that exist.
	const Case cases[] = {
		{ 0x28, 0xFF000000, 0xC4 },
		{ 0x20, 0, 0 },
		{ 0x21, 0x01000000, 0 },
		{ 0x2F, 0xFF000000, 0xC4 },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(int(c.descriptor));
		Bytes file = tgaHeader(2, 1, 1, 32, c.descriptor).raw({ 0x10, 0x20, 0x30, 0xC4 });
		Ref<Image> image = readWith<ImageFormatTga>(file.data);
		ASSERT_TRUE(image);
		EXPECT_EQ(image->getPixelFormat(), PixelFormat(false, 32, 0xFF0000, 0xFF00, 0xFF, c.alphaMask));
		EXPECT_EQ(rgbaBytes(*image), (std::vector<uint8_t>{ 0x30, 0x20, 0x10, c.alpha }));
	}
}

TEST(ImageFormatTgaTest, IdFieldAndColourMapAreSkipped)
{
	Bytes file;
	// Three ID bytes and a map of two 24-bit entries put 3 + 6 = 9 bytes between the header and
	// the pixel. A reader that skipped neither would return 'a', 'b', 'c'.
	file.u8(3).u8(1).u8(2).u16(0).u16(2).u8(24).u16(0).u16(0).u16(1).u16(1).u8(24).u8(0x20);
	file.raw({ 'a', 'b', 'c' }).zeros(6).raw({ 1, 2, 3 });

	Ref<Image> image = readWith<ImageFormatTga>(file.data);
	ASSERT_TRUE(image);
	EXPECT_EQ(pixelBytes(*image), (std::vector<uint8_t>{ 1, 2, 3 }));
	ASSERT_TRUE(image->getImageInfo());
	EXPECT_EQ(image->getImageInfo()->getFormat(), L"TGA");
}

TEST(ImageFormatTgaTest, UnreadableFilesAreRefused)
{
	// Unsupported kinds are refused silently, damaged files with a message. A 2 x 2 image at 24
	// bits needs 12 bytes and gets 11, and 65535 x 65535 x 4 bytes does not fit in 32 bits.
	expectRefused<ImageFormatTga>({
		{ "colour-mapped", tgaHeader(1, 1, 1, 8, 0).zeros(1).data, nullptr },
		{ "run-length encoded", tgaHeader(10, 1, 1, 24, 0).zeros(4).data, nullptr },
		{ "12 bits", tgaHeader(2, 1, 1, 12, 0).zeros(2).data, nullptr },
		{ "header cut", Bytes().zeros(17).data, L"TGA read failed; unexpected end of stream" },
		{ "pixels missing", tgaHeader(2, 2, 2, 24, 0).zeros(11).data, L"TGA read failed; unexpected end of stream" },
		{ "huge", tgaHeader(2, 0xFFFF, 0xFFFF, 32, 0).zeros(16).data, L"TGA read failed; image size 65535 x 65535 out of range" },
	});
}

TEST(ImageFormatPcxTest, RunsAreCutAtTheEndOfTheRow)
{
	// 3 x 2 pixels in rows of 4 bytes: a run of 5 fills the first row and stops there.
	Bytes file = pcxHeader(10, 20, 12, 21, 4);
	// Two set top bits mark a run and the low six give its length, so 0xC5 repeats 7 five times.
	// The fifth must not spill into the next row.
	file.raw({ 0xC5, 7 });
	// 200 has both top bits set itself, so it can be stored only as a run of one. The final 4
	// fills the row to four bytes and lies beyond the width of 3.
	file.raw({ 1, 0xC1, 200, 3, 4 });
	// The value 12 announces the palette of 256 entries.
	file.u8(12);
	for (int32_t i = 0; i < 256; ++i)
		file.u8(i).u8(255 - i).u8(i / 2);

	Ref<Image> image = readWith<ImageFormatPcx>(file.data);
	ASSERT_TRUE(image);
	EXPECT_EQ(image->getWidth(), 3);
	EXPECT_EQ(image->getHeight(), 2);
	EXPECT_EQ(pixelBytes(*image), (std::vector<uint8_t>{ 7, 7, 7, 1, 200, 3 }));
	ASSERT_EQ(image->getPalette()->getSize(), 256);
	// Index 200 has the palette entry 200, 255 - 200 = 55 and 200 / 2 = 100.
	EXPECT_EQ(image->getPixel(1, 1), ColorRgbaF(200 / 255.0f, 55 / 255.0f, 100 / 255.0f, 0.0f));
}

TEST(ImageFormatPcxTest, DamagedFilesAreRefused)
{
	// This file is read successfully first, so the cuts below fail because of the missing bytes
	// and nothing else.
	Bytes complete = pcxHeader(0, 0, 1, 0, 2).raw({ 1, 2 }).u8(12).zeros(768);
	ASSERT_TRUE(readWith<ImageFormatPcx>(complete.data));
	// The cut at 129 leaves one of the two pixel bytes behind the 128-byte header. In the last row
	// the size of 1 x 1000 is accepted, but 800 zero bytes fill just 800 rows before the stream
	// ends.
	expectRefused<ImageFormatPcx>({
		{ "empty", {}, L"Unsupported PCX file, must be 8 bits per pixel and a single plane" },
		{ "header cut", std::vector<uint8_t>(complete.data.begin(), complete.data.begin() + 70), L"Unexpected end of stream" },
		{ "rows cut", std::vector<uint8_t>(complete.data.begin(), complete.data.begin() + 129), L"Unexpected end of stream" },
		{ "palette cut", std::vector<uint8_t>(complete.data.begin(), complete.data.end() - 1), L"Unexpected end of stream" },
		{ "maximum below minimum", pcxHeader(5, 0, 4, 0, 2).zeros(800).data, L"PCX read failed; image size 0 x 1 (2 bytes per line) out of range" },
		{ "rows shorter than the width", pcxHeader(0, 0, 3, 0, 2).zeros(800).data, L"PCX read failed; image size 4 x 1 (2 bytes per line) out of range" },
		{ "more rows than the file holds", pcxHeader(0, 0, 0, 999, 1).zeros(800).data, L"Unexpected end of stream" },
	});
}
