/*
 * Pins down the arithmetic of pixel conversion and the behaviour of the classes built on it:
 * palettes, colours, images and the mirror filter. Most conversion tests push one pixel through
 * PixelFormat::convert() by way of convertPixel() and compare raw bytes, so rounding, truncation
 * and channel order are all visible. The image tests then check what is shared, kept or dropped
 * when an image is cloned, converted or filtered. Expected bytes are in memory order, lowest byte
 * of a pixel first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Drawing/Image.h"
#include "Drawing/MirrorFilter.h"
#include "Drawing/Palette.h"
#include "Drawing/PixelFormat.h"
#include "DrawingTestSupport.h"

using namespace korvane;
using namespace korvane::drawing;

namespace
{

//! One pixel converted between two formats, into a destination filled with `fill` beforehand.
std::vector<uint8_t> convertPixel(const PixelFormat& from, std::vector<uint8_t> source, const PixelFormat& to, uint8_t fill = 0xEE)
{
	// The destination starts non-zero, so a byte that convert() leaves alone shows up as the fill
	// value instead of passing for a zero.
	std::vector<uint8_t> destination(size_t(to.getByteSize()), fill);
	// The source must hold at least one whole pixel of its format. Both palettes are null, so
	// neither format may need one for its result.
	PixelFormat::convert(from, source.data(), nullptr, to, destination.data(), nullptr, 1);
	return destination;
}

std::vector<uint8_t> floatPixel(float r, float g, float b, float a)
{
	std::vector<uint8_t> bytes(16);
	const float values[] = { r, g, b, a };
	// Four floats in the order r, g, b, a fill the 16 bytes, matching the shifts 0, 32, 64 and 96
	// of the float format.
	std::memcpy(bytes.data(), values, 16);
	return bytes;
}

}

TEST(PixelFormatTest, MasksGiveChannelBitsAndShifts)
{
	struct Case
	{
		const PixelFormat& format;
		// Shifts count from the lowest bit of the pixel, whose first byte in memory is the lowest.
		// Red at shift 16 is therefore the third byte, which makes the format B, G, R in memory.
		int32_t colorBits, byteSize, redBits, redShift, greenBits, greenShift, blueBits, blueShift, alphaBits, alphaShift;
	};
	const Case cases[] = {
		{ PixelFormat::getRgb555(), 15, 2, 5, 10, 5, 5, 5, 0, 0, 0 },
		{ PixelFormat::getRgb565(), 16, 2, 5, 11, 6, 5, 5, 0, 0, 0 },
		{ PixelFormat::getRgb24(), 24, 3, 8, 0, 8, 8, 8, 16, 0, 0 },
		{ PixelFormat::getBgr24(), 24, 3, 8, 16, 8, 8, 8, 0, 0, 0 },
		{ PixelFormat::getBgrx32(), 32, 4, 8, 16, 8, 8, 8, 0, 0, 0 },
		{ PixelFormat::getBgra32(), 32, 4, 8, 16, 8, 8, 8, 0, 8, 24 },
		{ PixelFormat::getRgbx32(), 32, 4, 8, 0, 8, 8, 8, 16, 0, 0 },
		{ PixelFormat::getRgba32(), 32, 4, 8, 0, 8, 8, 8, 16, 8, 24 },
		{ PixelFormat::getRgbaFloat(), 128, 16, 32, 0, 32, 32, 32, 64, 32, 96 },
		{ PixelFormat::getPalette8(), 8, 1, 0, 0, 0, 0, 0, 0, 0, 0 },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.colorBits);
		EXPECT_EQ(c.format.getColorBits(), c.colorBits);
		EXPECT_EQ(c.format.getByteSize(), c.byteSize);
		EXPECT_EQ(c.format.getRedBits(), c.redBits);
		EXPECT_EQ(c.format.getRedShift(), c.redShift);
		EXPECT_EQ(c.format.getGreenBits(), c.greenBits);
		EXPECT_EQ(c.format.getGreenShift(), c.greenShift);
		EXPECT_EQ(c.format.getBlueBits(), c.blueBits);
		EXPECT_EQ(c.format.getBlueShift(), c.blueShift);
		EXPECT_EQ(c.format.getAlphaBits(), c.alphaBits);
		EXPECT_EQ(c.format.getAlphaShift(), c.alphaShift);
	}
	EXPECT_TRUE(PixelFormat::getPalette8().isPalettized());
	EXPECT_TRUE(PixelFormat::getRgbaFloat().isFloatingPoint());
	EXPECT_FALSE(PixelFormat::getRgba32().isFloatingPoint());
	// Compares addresses: repeated calls give the same object, so a reference taken from a getter
	// can be kept.
	EXPECT_EQ(&PixelFormat::getRgba32(), &PixelFormat::getRgba32());
}

TEST(PixelFormatTest, FormatWithoutAlphaGivesAlphaZero)
{
	// The source is blue, green, red, so the output order is reversed. The alpha byte must be
	// written as 0 over the 0xEE it started with.
	EXPECT_EQ(convertPixel(PixelFormat::getBgr24(), { 0x10, 0x20, 0x30 }, PixelFormat::getRgba32()),
		(std::vector<uint8_t>{ 0x30, 0x20, 0x10, 0x00 }));
}

TEST(PixelFormatTest, NarrowChannelsScaleAndRoundToNearest)
{
	// Red 16 of 31 is 0.516...: 131.6 in eight bits, rounded to 132.
	const uint16_t red16 = 16 << 11;
	// 16 << 11 is 0x8000, passed low byte first as 0x00, 0x80.
	EXPECT_EQ(convertPixel(PixelFormat::getRgb565(), { uint8_t(red16), uint8_t(red16 >> 8) }, PixelFormat::getRgb24()),
		(std::vector<uint8_t>{ 132, 0, 0 }));

	std::vector<uint8_t> asFloat = convertPixel(PixelFormat::getRgb565(), { uint8_t(red16), uint8_t(red16 >> 8) }, PixelFormat::getRgbaFloat());
	float red;
	std::memcpy(&red, asFloat.data(), 4);
	// The float comes straight from the 5-bit value, 0.5161. A detour through eight bits would
	// give 132 / 255 = 0.5176 and fail here.
	EXPECT_FLOAT_EQ(red, 16.0f / 31.0f);

	// Back into 5 bits: 132 / 255 * 31 = 16.05.
	EXPECT_EQ(convertPixel(PixelFormat::getRgb24(), { 132, 255, 0 }, PixelFormat::getRgb565()),
		(std::vector<uint8_t>{ 0xE0, 0x87 }));
}

TEST(PixelFormatTest, FloatsAreClampedIntoIntegerChannels)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	// 1.5 is clamped to 255, while -0.2 and NaN become 0. 0.5 * 255 is 127.5, which rounds up to
	// 128.
	EXPECT_EQ(convertPixel(PixelFormat::getRgbaFloat(), floatPixel(1.5f, -0.2f, nan, 0.5f), PixelFormat::getRgba32()),
		(std::vector<uint8_t>{ 255, 0, 0, 128 }));
}

TEST(PixelFormatTest, EightBitValuesSurviveARoundTripThroughFloats)
{
	for (int32_t value = 0; value < 256; ++value)
	{
		const uint8_t v = uint8_t(value);
		std::vector<uint8_t> floats = convertPixel(PixelFormat::getRgba32(), { v, v, v, v }, PixelFormat::getRgbaFloat());
		// The way back uses another channel order, which cannot matter as the four channels are
		// equal. ASSERT stops at the first value that fails.
		ASSERT_EQ(convertPixel(PixelFormat::getRgbaFloat(), floats, PixelFormat::getBgra32()), (std::vector<uint8_t>{ v, v, v, v }));
	}
}

TEST(PixelFormatTest, WideIntegerFormatsTruncateTopAlignedBytes)
{
	// 48 bits: three 16-bit channels R, G, B, of which the top 8 bits count.
	const PixelFormat rgb48(false, false, 48, 16, 0, 16, 16, 16, 32, 0, 0);
	// Channels are 16-bit with the low byte first: 0x34, 0x12 is 0x1234, whose top byte is 0x12.
	// The format has no alpha, so that comes out as 0.
	std::vector<uint8_t> out = convertPixel(rgb48, { 0x34, 0x12, 0xFF, 0xFF, 0x00, 0x80 }, PixelFormat::getRgba32());
	EXPECT_EQ(out, (std::vector<uint8_t>{ 0x12, 0xFF, 0x80, 0 }));

	// 40 bits with 5-bit channels: a 5-bit value v stands for v << 3, and writing truncates.
	// Bits outside the channels keep what they held.
	const PixelFormat wide555(false, false, 40, 5, 0, 5, 8, 5, 16, 8, 32);
	// Writing drops the low three bits: 255 >> 3 is 0x1F, 0x80 >> 3 is 0x10 and 7 >> 3 is 0.
	// Rounding to nearest would have turned the 7 into 1. Alpha has all eight bits and passes
	// unchanged.
	std::vector<uint8_t> pixel = convertPixel(PixelFormat::getRgba32(), { 255, 0x80, 0x07, 0xAB }, wide555, 0x00);
	EXPECT_EQ(pixel, (std::vector<uint8_t>{ 0x1F, 0x10, 0x00, 0x00, 0xAB }));
	// Only the low five bits of the first three bytes are cleared, so 0xFF becomes 0xE0. The
	// fourth byte belongs to no channel and stays 0xFF.
	EXPECT_EQ(convertPixel(PixelFormat::getRgba32(), { 0, 0, 0, 0 }, wide555, 0xFF), (std::vector<uint8_t>{ 0xE0, 0xE0, 0xE0, 0xFF, 0x00 }));
	// 0x1F << 3 is 248: in these wide formats full intensity does not come back as 255.
	EXPECT_EQ(convertPixel(wide555, pixel, PixelFormat::getRgba32()), (std::vector<uint8_t>{ 248, 0x80, 0, 0xAB }));
}

TEST(PixelFormatTest, PaletteIndexesOutsideThePaletteReadAsZero)
{
	Ref<Palette> palette = new Palette(2);
	palette->set(0, ColorRgbaF(1.0f, 0.0f, 0.0f, 1.0f));
	palette->set(1, ColorRgbaF(0.0f, 1.0f, 0.0f, 1.0f));

	// Index 7 lies past the two entries and must give four zero bytes, alpha included.
	const uint8_t indexes[] = { 1, 0, 7 };
	uint8_t rgba[12];
	PixelFormat::convert(PixelFormat::getPalette8(), indexes, palette, PixelFormat::getRgba32(), rgba, nullptr, 3);
	EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 12),
		(std::vector<uint8_t>{ 0, 255, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0 }));

	// Without a palette even index 1 gives zeros. The buffer still holds the green of the call
	// before, so the zeros must really be written.
	PixelFormat::convert(PixelFormat::getPalette8(), indexes, nullptr, PixelFormat::getRgba32(), rgba, nullptr, 1);
	EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 4), (std::vector<uint8_t>(4, 0)));
}

TEST(PixelFormatTest, ConversionIntoAPaletteTakesTheNearestEntry)
{
	Ref<Palette> palette = new Palette(3);
	// Entries have alpha 0, the alpha an Rgb24 source gives, so only the colour decides which is
	// nearest.
	palette->set(0, ColorRgbaF(0.0f, 0.0f, 0.0f, 0.0f));
	palette->set(1, ColorRgbaF(1.0f, 1.0f, 1.0f, 0.0f));
	palette->set(2, ColorRgbaF(1.0f, 0.0f, 0.0f, 0.0f));

	// (200, 200, 200) is 55 a channel from white and 200 from black, so it takes entry 1.
	const uint8_t rgb[] = { 250, 10, 10, 200, 200, 200, 20, 20, 20 };
	uint8_t indexes[3];
	PixelFormat::convert(PixelFormat::getRgb24(), rgb, nullptr, PixelFormat::getPalette8(), indexes, palette, 3);
	EXPECT_EQ(std::vector<uint8_t>(indexes, indexes + 3), (std::vector<uint8_t>{ 2, 1, 0 }));
}

TEST(PaletteTest, FindReturnsFirstNearestEntry)
{
	Ref<Palette> palette = new Palette(3);
	palette->set(0, ColorRgbaF(1, 0, 0, 0));
	palette->set(1, ColorRgbaF(0, 1, 0, 0));
	palette->set(2, ColorRgbaF(1, 0, 0, 0));
	// Entries 0 and 2 are both exact matches; the lower index wins.
	EXPECT_EQ(palette->find(ColorRgbaF(1, 0, 0, 0)), 0);
	// Equally far from red and green, so the first of the two is returned.
	EXPECT_EQ(palette->find(ColorRgbaF(0.5f, 0.5f, 0, 0)), 0);
	EXPECT_EQ(palette->find(ColorRgbaF(0.1f, 0.9f, 0, 0)), 1);

	Ref<Palette> empty = new Palette(0);
	// -1 means there is no entry at all; callers must not use it as an index.
	EXPECT_EQ(empty->find(ColorRgbaF(1, 0, 0, 0)), -1);

	Ref<Palette> fresh = new Palette(2);
	EXPECT_EQ(fresh->getSize(), 2);
	EXPECT_EQ(fresh->get(1), ColorRgbaF(0, 0, 0, 0));
}

TEST(ColorRgbaFTest, ThreeComponentsLeaveAlphaZero)
{
	ColorRgbaF color(0.25f, 0.5f, 0.75f);
	EXPECT_EQ(color.getAlpha(), 0.0f);
	color.setAlpha(1.0f);
	color.setGreen(0.0f);
	EXPECT_EQ(color, ColorRgbaF(0.25f, 0.0f, 0.75f, 1.0f));
	color.clear();
	EXPECT_EQ(color, ColorRgbaF());
}

TEST(ImageTest, NewImageIsZeroed)
{
	Ref<Image> image = new Image(PixelFormat::getBgr24(), 3, 2);
	ASSERT_TRUE(image->getData());
	// 3 x 2 pixels of 3 bytes: rows follow each other without padding.
	EXPECT_EQ(image->getDataSize(), 18);
	EXPECT_EQ(std::vector<uint8_t>(image->getData(), image->getData() + 18), std::vector<uint8_t>(18, 0));
	EXPECT_EQ(image->getImageInfo(), nullptr);
	EXPECT_EQ(image->getPalette(), nullptr);
}

TEST(ImageTest, SizesOutOfRangeGiveNoPixelBlock)
{
	korvane::test::LogCapture errors(log::error);
	// 16384 x 8192 pixels of 4 bytes are 512 MiB, which fits in 32 bits but is still refused.
	// 0x7FFFFFFF x 2 pixels would overflow a 32-bit byte count.
	const int32_t sizes[][2] = { { -1, 4 }, { 4, -1 }, { 1 << 14, 1 << 13 }, { 0x7FFFFFFF, 2 } };
	for (const auto& size : sizes)
	{
		Ref<Image> image = new Image(PixelFormat::getRgba32(), size[0], size[1]);
		// The constructor still yields an object; a null data pointer is the sign of failure, and
		// clone() and convert() then fail as well.
		EXPECT_EQ(image->getData(), nullptr);
		EXPECT_EQ(image->getDataSize(), 0);
		EXPECT_FALSE(image->clone());
		EXPECT_FALSE(image->convert(PixelFormat::getRgb24()));
	}
	// One line for each of the four sizes, so the failed clone() and convert() calls add none.
	EXPECT_EQ(errors.lines().size(), 4u);
	EXPECT_EQ(errors.lines()[0].rfind(L"Create image failed; ", 0), 0u);

	Ref<Image> empty = new Image(PixelFormat::getRgba32(), 0, 0);
	// A size of 0 x 0 is valid: the data pointer is not null although there are no bytes behind
	// it.
	EXPECT_NE(empty->getData(), nullptr);
	EXPECT_EQ(empty->getDataSize(), 0);
}

TEST(ImageTest, CloneSharesPaletteButNotPixels)
{
	Ref<Palette> palette = new Palette(2);
	palette->set(1, ColorRgbaF(0, 0, 1, 1));
	Ref<Image> image = new Image(PixelFormat::getPalette8(), 2, 2, palette);
	// Byte 3 is pixel (1, 1): row 1 of width 2, plus 1.
	image->getData()[3] = 1;
	image->setImageInfo(new ImageInfo(L"a", L"b", L"c"));

	Ref<Image> copy = image->clone();
	ASSERT_TRUE(copy);
	EXPECT_EQ(copy->getPalette(), palette.ptr());
	// The image info is not carried over to the clone.
	EXPECT_EQ(copy->getImageInfo(), nullptr);
	EXPECT_EQ(copy->getData()[3], 1);

	copy->getData()[3] = 0;
	EXPECT_EQ(image->getData()[3], 1);

	// Changed after cloning, yet the clone's pixel (0, 0), index 0, shows the new red, because
	// both images refer to one palette.
	palette->set(0, ColorRgbaF(1, 0, 0, 1));
	EXPECT_EQ(copy->getPixel(0, 0), ColorRgbaF(1, 0, 0, 1));
	EXPECT_EQ(image->getPixel(1, 1), ColorRgbaF(0, 0, 1, 1));
}

TEST(ImageTest, ConvertReplacesFormatAndKeepsPalette)
{
	Ref<Palette> palette = new Palette(2);
	palette->set(0, ColorRgbaF(1, 0, 0, 1));
	palette->set(1, ColorRgbaF(0, 0.5f, 0, 0));
	Ref<Image> image = new Image(PixelFormat::getPalette8(), 2, 1, palette);
	image->getData()[1] = 1;

	ASSERT_TRUE(image->convert(PixelFormat::getBgra32()));
	EXPECT_EQ(image->getPixelFormat(), PixelFormat::getBgra32());
	EXPECT_EQ(image->getDataSize(), 8);
	EXPECT_EQ(image->getPalette(), palette.ptr());
	// Blue, green, red, alpha: entry 0 is opaque red, and entry 1 has green 0.5, which rounds to
	// 128.
	EXPECT_EQ(std::vector<uint8_t>(image->getData(), image->getData() + 8),
		(std::vector<uint8_t>{ 0, 0, 255, 255, 0, 128, 0, 0 }));

	// Converting into a palette format is refused even though the image still has its palette, and
	// the image is left as it was.
	EXPECT_FALSE(image->convert(PixelFormat::getPalette8()));
	EXPECT_EQ(image->getPixelFormat(), PixelFormat::getBgra32());
}

TEST(ImageTest, SetPixelAndGetPixelUseTheFormat)
{
	Ref<Image> image = new Image(PixelFormat::getRgb565(), 3, 2);
	image->setPixel(2, 1, ColorRgbaF(1.0f, 0.0f, 1.0f, 1.0f));
	// Pixel (2, 1) is number 5 at two bytes each, so it starts at byte 10, the last pixel of the
	// block.
	const uint8_t* last = image->getData() + (1 * 3 + 2) * 2;
	// Red 31 << 11 plus blue 31 is 0xF81F.
	EXPECT_EQ(last[0] | (last[1] << 8), 0xF81F);
	// Alpha went in as 1 but the format has no bits for it, so it reads back as 0.
	EXPECT_EQ(image->getPixel(2, 1), ColorRgbaF(1.0f, 0.0f, 1.0f, 0.0f));
	EXPECT_EQ(image->getPixel(1, 1), ColorRgbaF(0.0f, 0.0f, 0.0f, 0.0f));
}

TEST(MirrorFilterTest, FlagsChooseTheAxes)
{
	// Pixel values 0 to 5 in a 3 x 2 image of one grey channel.
	const PixelFormat grey(false, 8, 0xFF, 0, 0, 0);
	Ref<Image> image = new Image(grey, 3, 2);
	for (int32_t i = 0; i < 6; ++i)
		image->getData()[i] = uint8_t(i);
	image->setImageInfo(new ImageInfo(L"a", L"b", L"c"));

	struct Case
	{
		bool horizontal, vertical;
		// Horizontal reverses the pixels within a row, vertical swaps the rows, and both together
		// reverse the whole sequence.
		uint8_t expected[6];
	};
	const Case cases[] = {
		{ false, false, { 0, 1, 2, 3, 4, 5 } },
		{ true, false, { 2, 1, 0, 5, 4, 3 } },
		{ false, true, { 3, 4, 5, 0, 1, 2 } },
		{ true, true, { 5, 4, 3, 2, 1, 0 } },
	};
	for (const Case& c : cases)
	{
		MirrorFilter filter(c.horizontal, c.vertical);
		Ref<Image> mirrored = image->applyFilter(&filter);
		ASSERT_TRUE(mirrored);
		// Even with both flags off the result is a new image, so the source is never handed back,
		// and it gets no image info.
		EXPECT_NE(mirrored.ptr(), image.ptr());
		EXPECT_EQ(mirrored->getImageInfo(), nullptr);
		EXPECT_EQ(std::vector<uint8_t>(mirrored->getData(), mirrored->getData() + 6), std::vector<uint8_t>(c.expected, c.expected + 6))
			<< c.horizontal << c.vertical;
	}
	EXPECT_EQ(image->getData()[0], 0);
}

TEST(MirrorFilterTest, PalettizedPixelsComeBackAsFirstIndexOfTheirColour)
{
	Ref<Palette> palette = new Palette(3);
	palette->set(0, ColorRgbaF(1, 0, 0, 0));
	palette->set(1, ColorRgbaF(0, 1, 0, 0));
	palette->set(2, ColorRgbaF(1, 0, 0, 0));
	Ref<Image> image = new Image(PixelFormat::getPalette8(), 2, 2, palette);
	const uint8_t indexes[] = { 2, 1, 1, 0 };
	std::memcpy(image->getData(), indexes, 4);

	MirrorFilter filter(true, true);
	Ref<Image> mirrored = filter.apply(image);
	ASSERT_TRUE(mirrored);
	EXPECT_EQ(mirrored->getPalette(), palette.ptr());
	// Reversing 2, 1, 1, 0 gives 0, 1, 1, 2. Entry 2 has the same red as entry 0, so the last
	// pixel comes back as 0: the colour is kept, the index is not.
	EXPECT_EQ(std::vector<uint8_t>(mirrored->getData(), mirrored->getData() + 4), (std::vector<uint8_t>{ 0, 1, 1, 0 }));
}
