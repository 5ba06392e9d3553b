/*
 * Builds small GIF files in memory and checks what the reader makes of them. A test fills a
 * GifImage with flags, tables and LZW codes; packCodes turns the codes into a bit stream, build
 * wraps everything into a file, and readGif decodes it with a new reader. The results are palette
 * indexes, palette colours and log lines. Neither helper checks its input, so the tests can also
 * describe files that break the format.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Drawing/ImageFormatGif.h"
#include "DrawingTestSupport.h"

using namespace korvane;
using namespace korvane::drawing;
using namespace korvane::drawing::test;

namespace
{

//! LZW codes, each with its width in bits, packed least significant bit first.
std::vector<uint8_t> packCodes(const std::vector<std::pair<int32_t, int32_t>>& codes)
{
	// `bits` holds the bits not yet written and `count` says how many there are. The codes 4, 1,
	// 0, 5 at three bits each give 0x0C after the third code, with one bit left over, and then
	// 0x0A.
	std::vector<uint8_t> bytes;
	uint32_t bits = 0;
	int32_t count = 0;
	for (const auto& [code, width] : codes)
	{
		bits |= uint32_t(code) << count;
		count += width;
		// Fewer than eight bits remain after this loop, so the next code has room in the 32-bit
		// buffer.
		while (count >= 8)
		{
			bytes.push_back(uint8_t(bits));
			bits >>= 8;
			count -= 8;
		}
	}
	// The last byte is filled up with zero bits.
	if (count > 0)
		bytes.push_back(uint8_t(bits));
	return bytes;
}

// In both flag bytes bit 7 announces a colour table and the low three bits n give it 2^(n+1)
// entries of three bytes: 0x80 means 6 bytes, 0x81 means 12 and 0x83 means 48. The vectors have to
// match the flags, or the reader takes the following blocks for colours.
struct GifImage
{
	GifImage(uint16_t width_, uint16_t height_) : width(width_), height(height_) {}

	uint16_t width;
	uint16_t height;
	uint8_t screenFlags = 0x00;  // no global colour table
	std::vector<uint8_t> globalTable;
	uint8_t imageFlags = 0x00;
	std::vector<uint8_t> localTable;
	uint8_t minimumCodeSize = 2;
	std::vector<uint8_t> data;
	std::vector<uint8_t> beforeImage;  // blocks between the screen descriptor and the image
};

std::vector<uint8_t> build(const GifImage& gif)
{
	std::vector<uint8_t> bytes = { 'G', 'I', 'F', '8', '9', 'a' };
	// Sizes are stored low byte first. The two zeros are the background index and the pixel aspect
	// ratio.
	bytes.insert(bytes.end(), { uint8_t(gif.width), uint8_t(gif.width >> 8), uint8_t(gif.height), uint8_t(gif.height >> 8), gif.screenFlags, 0, 0 });
	bytes.insert(bytes.end(), gif.globalTable.begin(), gif.globalTable.end());
	bytes.insert(bytes.end(), gif.beforeImage.begin(), gif.beforeImage.end());
	// The image starts at 0, 0 and covers the whole screen.
	bytes.insert(bytes.end(), { ',', 0, 0, 0, 0, uint8_t(gif.width), uint8_t(gif.width >> 8), uint8_t(gif.height), uint8_t(gif.height >> 8), gif.imageFlags });
	bytes.insert(bytes.end(), gif.localTable.begin(), gif.localTable.end());
	bytes.push_back(gif.minimumCodeSize);
	// A sub-block carries its length in one byte, so data is cut at 255: 300 bytes become blocks
	// of 255 and 45. Empty data gives no block, just the terminator below.
	for (size_t i = 0; i < gif.data.size(); i += 255)
	{
		const size_t size = std::min<size_t>(255, gif.data.size() - i);
		bytes.push_back(uint8_t(size));
		bytes.insert(bytes.end(), gif.data.begin() + i, gif.data.begin() + i + size);
	}
	// A zero length ends the sub-blocks, and ';' ends the file.
	bytes.insert(bytes.end(), { 0, ';' });
	return bytes;
}

// Taking the bytes by value gives streamOver the modifiable vector it needs and keeps it alive
// until the read returns.
Ref<Image> readGif(std::vector<uint8_t> bytes)
{
	ImageFormatGif format;
	return format.read(streamOver(bytes));
}

std::vector<uint8_t> indexesOf(const Image& image)
{
	return std::vector<uint8_t>(image.getData(), image.getData() + image.getDataSize());
}

// Minimum code size 2: clear code 4, end code 5, first free code 6; codes start 3 bits wide
// and widen to 4 once code 7 has been given out.
constexpr int32_t Clear = 4;
constexpr int32_t End = 5;

}

TEST(ImageFormatGifTest, WithoutColourTableGreysFillThePalette)
{
	GifImage gif{ 2, 2 };
	gif.screenFlags = 0x01;  // four entries, none in the file
	// The decoder adds code 6 when 1 arrives and code 7 when 2 arrives, so the literal 3 is the
	// first code sent with four bits.
	gif.data = packCodes({ { Clear, 3 }, { 0, 3 }, { 1, 3 }, { 2, 3 }, { 3, 4 }, { End, 4 } });

	Ref<Image> image = readGif(build(gif));
	ASSERT_TRUE(image);
	EXPECT_EQ(image->getPixelFormat(), PixelFormat::getPalette8());
	EXPECT_EQ(image->getImageInfo(), nullptr);
	EXPECT_EQ(indexesOf(*image), (std::vector<uint8_t>{ 0, 1, 2, 3 }));

	const Palette* palette = image->getPalette();
	ASSERT_TRUE(palette);
	ASSERT_EQ(palette->getSize(), 4);
	// With no table in the file, entry i of n is the grey i / (n - 1), here in steps of a third.
	const float greys[] = { 0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f };
	for (int32_t i = 0; i < 4; ++i)
		EXPECT_EQ(palette->get(i), ColorRgbaF(greys[i], greys[i], greys[i], 0.0f));
}

TEST(ImageFormatGifTest, CodeEqualToNextFreeRepeatsThePreviousString)
{
	// 1, then 6 (= 1 1, not yet in the table), then 7 (= 1 1 1): six pixels of index 1.
	GifImage gif{ 6, 1 };
	gif.screenFlags = 0x81;
	gif.globalTable = { 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255 };
	// Reading 6 and 7 also adds them to the table, which is why the end code is already four bits
	// wide.
	gif.data = packCodes({ { Clear, 3 }, { 1, 3 }, { 6, 3 }, { 7, 3 }, { End, 4 } });

	Ref<Image> image = readGif(build(gif));
	ASSERT_TRUE(image);
	EXPECT_EQ(indexesOf(*image), std::vector<uint8_t>(6, 1));
	EXPECT_EQ(image->getPalette()->get(1), ColorRgbaF(1.0f, 0.0f, 0.0f, 0.0f));
}

TEST(ImageFormatGifTest, InvalidCodesAreRefused)
{
	struct Case
	{
		const char* name;
		std::vector<std::pair<int32_t, int32_t>> codes;
	};
	// After a clear and one literal the next free code is 6, so 7 cannot be resolved. The other
	// two rows send 6 when there is no previous string from which it could be built.
	const Case cases[] = {
		{ "beyond the next free code", { { Clear, 3 }, { 1, 3 }, { 7, 3 }, { End, 3 } } },
		{ "unknown code right after a clear", { { Clear, 3 }, { 6, 3 }, { End, 3 } } },
		{ "unknown code at the very start", { { 6, 3 }, { End, 3 } } },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		GifImage gif{ 4, 1 };
		gif.screenFlags = 0x81;
		gif.globalTable = std::vector<uint8_t>(12, 0);
		gif.data = packCodes(c.codes);

		LogCapture errors(log::error);
		EXPECT_FALSE(readGif(build(gif)));
		EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"GIF read failed; invalid LZW code" });
	}
}

// The end code comes after two of six pixels. This is no error: the rest of the image is filled
// with index 0.
TEST(ImageFormatGifTest, MissingIndexesAreZero)
{
	GifImage gif{ 3, 2 };
	gif.screenFlags = 0x81;
	gif.globalTable = std::vector<uint8_t>(12, 0);
	gif.data = packCodes({ { Clear, 3 }, { 3, 3 }, { 2, 3 }, { End, 3 } });

	Ref<Image> image = readGif(build(gif));
	ASSERT_TRUE(image);
	EXPECT_EQ(indexesOf(*image), (std::vector<uint8_t>{ 3, 2, 0, 0, 0, 0 }));
}

TEST(ImageFormatGifTest, InterlacedRowsArePlacedByPass)
{
	struct Case
	{
		uint16_t height;
		std::vector<uint8_t> rowOfDecoded;  // image row that each decoded row lands on
	};
	// The passes take rows 0, 8, 16..., then 4, 12..., then 2, 6, 10..., then 1, 3, 5.... Low
	// images leave passes empty: at height 2 the second and third have no row, so row 1 comes from
	// the fourth.
	const Case cases[] = {
		{ 1, { 0 } },
		{ 2, { 0, 1 } },
		{ 5, { 0, 4, 2, 1, 3 } },
		{ 9, { 0, 8, 4, 2, 6, 1, 3, 5, 7 } },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.height);
		// One pixel per row; decoded row r holds index r, each sent as a literal after a clear.
		GifImage gif{ 1, c.height };
		gif.screenFlags = 0x83;  // 16 entries
		gif.globalTable = std::vector<uint8_t>(48, 0);
		gif.imageFlags = 0x40;
		// With 4 the clear code is 16, the end code 17 and codes start at five bits. The repeated
		// clears stop the table from growing, so that width holds throughout.
		gif.minimumCodeSize = 4;
		std::vector<std::pair<int32_t, int32_t>> codes;
		for (int32_t r = 0; r < c.height; ++r)
			codes.insert(codes.end(), { { 16, 5 }, { r, 5 } });
		codes.push_back({ 17, 5 });
		gif.data = packCodes(codes);

		Ref<Image> image = readGif(build(gif));
		ASSERT_TRUE(image);
		std::vector<uint8_t> expected(c.height);
		// Turns the mapping round: at height 5 decoded row 1 lands on image row 4, so the expected
		// column is 0, 3, 2, 4, 1.
		for (size_t r = 0; r < c.rowOfDecoded.size(); ++r)
			expected[c.rowOfDecoded[r]] = uint8_t(r);
		EXPECT_EQ(indexesOf(*image), expected);
	}
}

TEST(ImageFormatGifTest, ExtensionsAreSkippedAndUnknownBlocksWarned)
{
	GifImage gif{ 2, 1 };
	gif.screenFlags = 0x80;
	gif.globalTable = { 10, 20, 30, 40, 50, 60 };
	gif.minimumCodeSize = 2;
	// The two extensions are passed over by their sub-block lengths up to the zero. 'X' starts no
	// known block; the reader has to step over this one byte and find the ',' right behind it.
	gif.beforeImage = {
		'!', 0xF9, 4, 0, 0, 0, 0, 0,         // graphic control
		'!', 0xFE, 3, 'a', 'b', 'c', 1, 'd', 0,  // comment in two sub-blocks
		'X',
	};
	gif.data = packCodes({ { Clear, 3 }, { 1, 3 }, { 0, 3 }, { End, 3 } });

	LogCapture warnings(log::warning);
	LogCapture errors(log::error);
	Ref<Image> image = readGif(build(gif));
	ASSERT_TRUE(image);
	EXPECT_EQ(indexesOf(*image), (std::vector<uint8_t>{ 1, 0 }));
	EXPECT_EQ(image->getPalette()->get(1), ColorRgbaF(40 / 255.0f, 50 / 255.0f, 60 / 255.0f, 0.0f));
	EXPECT_EQ(warnings.lines(), std::vector<std::wstring>{ L"Unknown GIF block X" });
	EXPECT_TRUE(errors.lines().empty());
}

TEST(ImageFormatGifTest, LocalColourTableReplacesTheGlobalOne)
{
	GifImage gif{ 1, 1 };
	gif.screenFlags = 0x80;
	gif.globalTable = { 1, 1, 1, 2, 2, 2 };
	gif.imageFlags = 0x81;
	// Index 3 exists in this four-entry table but not in the global one, which has two entries.
	gif.localTable = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255 };
	gif.data = packCodes({ { Clear, 3 }, { 3, 3 }, { End, 3 } });

	Ref<Image> image = readGif(build(gif));
	ASSERT_TRUE(image);
	ASSERT_EQ(image->getPalette()->getSize(), 4);
	EXPECT_EQ(image->getPixel(0, 0), ColorRgbaF(1.0f, 1.0f, 1.0f, 0.0f));
}

TEST(ImageFormatGifTest, FilesWithoutAnImageAreRefused)
{
	struct Case
	{
		std::vector<uint8_t> bytes;
		const wchar_t* message;
	};
	// In order: a wrong version letter, a trailer with no image, an end right after the screen
	// descriptor, a table of six bytes with two present, and minimum code sizes of 1 and 10, one
	// too small and one too large.
	const Case cases[] = {
		{ { 'G', 'I', 'F', '8', '9', 'b', 1, 0, 1, 0, 0, 0, 0, ';' }, L"GIF read failed; not a GIF87a or GIF89a file" },
		{ { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';' }, L"GIF read failed; no image before the trailer" },
		{ { 'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0, 0, 0 }, L"GIF read failed; unexpected end of stream" },
		{ { 'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0x80, 0, 0, 1, 2 }, L"GIF read failed; unexpected end of stream" },
		{ { 'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, ';' }, L"GIF read failed; LZW code size out of range" },
		{ { 'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 10, 0, ';' }, L"GIF read failed; LZW code size out of range" },
	};
	for (const Case& c : cases)
	{
		LogCapture errors(log::error);
		EXPECT_FALSE(readGif(c.bytes));
		EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ c.message });
	}
}
