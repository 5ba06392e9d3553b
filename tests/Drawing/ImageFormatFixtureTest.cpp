/*
 * Runs the image readers over fixture files and checks the outcome against dumps made by another
 * decoder. Two tables drive the loops: one lists files that must decode, with their native format,
 * alpha rule, tolerance and info name; the other lists files that must be refused, with the exact
 * log message. A decoded image is first checked in its native format, then converted to RGBA and
 * compared byte by byte with the .rgba dump beside the fixture. The last test compares a
 * four-component JPEG in its stored form, without conversion.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Drawing/ImageFormatBmp.h"
#include "Drawing/ImageFormatGif.h"
#include "Drawing/ImageFormatJpeg.h"
#include "Drawing/ImageFormatPcx.h"
#include "Drawing/ImageFormatPng.h"
#include "Drawing/ImageFormatTga.h"
#include "DrawingTestSupport.h"

using namespace korvane;
using namespace korvane::drawing;
using namespace korvane::drawing::test;

namespace
{

using MakeFormat = std::function<Ref<IImageFormat>()>;

// These are factories rather than shared objects: each call makes a new decoder, so no table row
// inherits state from the row before it.
const MakeFormat Bmp = [] { return Ref<IImageFormat>(new ImageFormatBmp()); };
const MakeFormat Gif = [] { return Ref<IImageFormat>(new ImageFormatGif()); };
const MakeFormat Jpeg = [] { return Ref<IImageFormat>(new ImageFormatJpeg()); };
const MakeFormat Pcx = [] { return Ref<IImageFormat>(new ImageFormatPcx()); };
const MakeFormat Png = [] { return Ref<IImageFormat>(new ImageFormatPng()); };
const MakeFormat Tga = [] { return Ref<IImageFormat>(new ImageFormatTga()); };

// Tells the comparison loop what to expect in the fourth byte of an RGBA pixel.
enum class Channels
{
	Rgb,  // no alpha channel: alpha reads as 0
	Rgba,
	Grey  // 8-bit TGA: alpha equals the grey value
};

// Some rows bind pixelFormat to a temporary. Brace initialization of an aggregate extends that
// temporary's life to the life of the table; with a constructor in this struct the reference would
// dangle.
struct DecodeCase
{
	const char* file;
	const MakeFormat& format;
	const PixelFormat& pixelFormat;
	Channels channels;
	int32_t tolerance;  // largest difference allowed from ImageMagick's value per channel
	const wchar_t* infoName;  // null: the reader attaches no info
};

// 5-bit channels are widened differently (ImageMagick repeats the top bits, the conversion
// rounds v / 31 × 255); JPEG decoders may round their colour transforms differently.
// The pixels of bottom-up TGA files must come out in display order, as netpbm's tgatoppm
// shows them too.
const DecodeCase DecodeCases[] = {
	{ "bmp-16.bmp", Bmp, PixelFormat::getRgb555(), Channels::Rgb, 1, L"BMP" },
	{ "bmp-24.bmp", Bmp, PixelFormat::getBgr24(), Channels::Rgb, 0, L"BMP" },
	{ "bmp-32.bmp", Bmp, PixelFormat::getBgrx32(), Channels::Rgb, 0, L"BMP" },
	{ "gif-87a.gif", Gif, PixelFormat::getPalette8(), Channels::Rgb, 0, nullptr },
	{ "gif-89a.gif", Gif, PixelFormat::getPalette8(), Channels::Rgb, 0, nullptr },
	{ "gif-87a-interlaced.gif", Gif, PixelFormat::getPalette8(), Channels::Rgb, 0, nullptr },
	{ "gif-89a-interlaced.gif", Gif, PixelFormat::getPalette8(), Channels::Rgb, 0, nullptr },
	{ "gif-local-table.gif", Gif, PixelFormat::getPalette8(), Channels::Rgb, 0, nullptr },
	{ "tga-8.tga", Tga, PixelFormat(false, 8, 0xFF, 0xFF, 0xFF, 0xFF), Channels::Grey, 0, L"TGA" },
	{ "tga-8-top.tga", Tga, PixelFormat(false, 8, 0xFF, 0xFF, 0xFF, 0xFF), Channels::Grey, 0, L"TGA" },
	{ "tga-16.tga", Tga, PixelFormat::getRgb555(), Channels::Rgb, 1, L"TGA" },
	{ "tga-16-top.tga", Tga, PixelFormat::getRgb555(), Channels::Rgb, 1, L"TGA" },
	{ "tga-24.tga", Tga, PixelFormat::getBgr24(), Channels::Rgb, 0, L"TGA" },
	{ "tga-24-top.tga", Tga, PixelFormat::getBgr24(), Channels::Rgb, 0, L"TGA" },
	{ "tga-32.tga", Tga, PixelFormat::getBgra32(), Channels::Rgba, 0, L"TGA" },
	{ "tga-32-top.tga", Tga, PixelFormat::getBgra32(), Channels::Rgba, 0, L"TGA" },
	{ "pcx-8.pcx", Pcx, PixelFormat::getPalette8(), Channels::Rgb, 0, L"PCX" },
	{ "png-rgb8.png", Png, PixelFormat::getBgr24(), Channels::Rgb, 0, L"PNG" },
	{ "png-rgb8-interlaced.png", Png, PixelFormat::getBgr24(), Channels::Rgb, 0, L"PNG" },
	{ "png-rgba8.png", Png, PixelFormat::getBgra32(), Channels::Rgba, 0, L"PNG" },
	{ "png-rgb16.png", Png, PixelFormat::getBgr24(), Channels::Rgb, 0, L"PNG" },
	{ "png-rgba16.png", Png, PixelFormat::getBgra32(), Channels::Rgba, 0, L"PNG" },
	{ "jpeg-color.jpg", Jpeg, PixelFormat::getRgb24(), Channels::Rgb, 1, L"JPEG" },
	{ "jpeg-color-420.jpg", Jpeg, PixelFormat::getRgb24(), Channels::Rgb, 1, L"JPEG" },
	{ "jpeg-progressive.jpg", Jpeg, PixelFormat::getRgb24(), Channels::Rgb, 1, L"JPEG" },
};

struct RefuseCase
{
	const char* file;
	const MakeFormat& format;
	const wchar_t* message;  // null: refused without a message
};

// The PNG file in a BMP row has the wrong signature for its reader. The other rows are files of
// the right type in a variant that the reader does not take.
const RefuseCase RefuseCases[] = {
	{ "bmp-8.bmp", Bmp, L"Unsupported BMP, must be at least 16 bit color depth (not 8)" },
	{ "bmp-16-bitfields.bmp", Bmp, L"Invalid BMP, only BI_RGB supported" },
	{ "png-rgb8.png", Bmp, L"Invalid BMP file header" },
	{ "png-palette.png", Png, nullptr },
	{ "png-grey.png", Png, nullptr },
	{ "png-grey-alpha.png", Png, nullptr },
	{ "tga-24-rle.tga", Tga, nullptr },
	{ "pcx-24.pcx", Pcx, L"Unsupported PCX file, must be 8 bits per pixel and a single plane" },
	{ "jpeg-grey.jpg", Jpeg, L"Unsupported number of components, must be either 3 or 4" },
};

}

TEST(ImageFormatFixtureTest, DecodesWhatImageMagickWrote)
{
	for (const DecodeCase& c : DecodeCases)
	{
		SCOPED_TRACE(c.file);
		std::vector<uint8_t> bytes = fixture(c.file);
		const std::vector<uint8_t> expected = fixture(std::string(c.file) + ".rgba");

		LogCapture errors(log::error);
		Ref<IImageFormat> format = c.format();
		Ref<Image> image = format->read(streamOver(bytes));
		// ASSERT leaves the whole test function, so the table rows after a failed decode are not
		// run.
		ASSERT_TRUE(image);
		EXPECT_TRUE(errors.lines().empty());

		// The decode fixtures all measure 13 x 10. The odd width makes 24-bit BMP rows need
		// padding (39 bytes stored as 40), and ten rows are enough to use all four GIF interlace
		// passes.
		EXPECT_EQ(image->getWidth(), 13);
		EXPECT_EQ(image->getHeight(), 10);
		EXPECT_EQ(image->getPixelFormat(), c.pixelFormat);
		if (c.infoName)
		{
			ASSERT_TRUE(image->getImageInfo());
			EXPECT_EQ(image->getImageInfo()->getFirstText(), L"Unknown");
			EXPECT_EQ(image->getImageInfo()->getSecondText(), L"Unknown");
			EXPECT_EQ(image->getImageInfo()->getFormat(), c.infoName);
		}
		else
			EXPECT_EQ(image->getImageInfo(), nullptr);

		const std::vector<uint8_t> actual = rgbaBytes(*image);
		// Equal sizes keep expected[i] in range in the loop below.
		ASSERT_EQ(actual.size(), expected.size());
		// The loop keeps the largest difference instead of failing at the first one, so a file
		// gives one report that shows how far off it is.
		int32_t worst = 0;
		size_t worstAt = 0;
		for (size_t i = 0; i < actual.size(); ++i)
		{
			const size_t channel = i % 4;
			int32_t difference;
			// Colour bytes are compared with the dump for every file. Alpha is compared with it
			// for Rgba alone; Grey compares alpha with the blue byte just before it, and Rgb takes
			// the distance from 0.
			if (channel < 3)
				difference = std::abs(int32_t(actual[i]) - int32_t(expected[i]));
			else if (c.channels == Channels::Rgba)
				difference = std::abs(int32_t(actual[i]) - int32_t(expected[i]));
			else if (c.channels == Channels::Grey)
				difference = std::abs(int32_t(actual[i]) - int32_t(actual[i - 1]));
			else
				difference = actual[i];
			// The strict comparison keeps the first of several equally bad positions.
			if (difference > worst)
			{
				worst = difference;
				worstAt = i;
			}
		}
		// Byte 7 would be reported as pixel 1, channel 3, which is its alpha.
		EXPECT_LE(worst, c.tolerance) << "pixel " << worstAt / 4 << " channel " << worstAt % 4;
	}
}

TEST(ImageFormatFixtureTest, RefusesWhatThePartsDoNotRead)
{
	for (const RefuseCase& c : RefuseCases)
	{
		SCOPED_TRACE(c.file);
		std::vector<uint8_t> bytes = fixture(c.file);

		LogCapture errors(log::error);
		Ref<IImageFormat> format = c.format();
		EXPECT_FALSE(format->read(streamOver(bytes)));
		// The whole list of lines is compared, so a second message fails the test as much as a
		// wrong one.
		if (c.message)
			EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ c.message });
		else
			EXPECT_TRUE(errors.lines().empty());
	}
}

TEST(ImageFormatFixtureTest, FourComponentJpegFillsTheUnusedByte)
{
	std::vector<uint8_t> bytes = fixture("jpeg-cmyk.jpg");
	// ImageMagick's C, M, Y, K; the file stores them inverted, as Adobe's files do, and the
	// decoder hands the stored components over as they are.
	const std::vector<uint8_t> cmyk = fixture("jpeg-cmyk.jpg.cmyk");

	ImageFormatJpeg format;
	Ref<Image> image = format.read(streamOver(bytes));
	ASSERT_TRUE(image);
	// The fourth component has no channel of its own in this format; it lies in the byte that the
	// format leaves unused.
	EXPECT_EQ(image->getPixelFormat(), PixelFormat::getRgbx32());
	EXPECT_EQ(image->getWidth(), 13);
	EXPECT_EQ(image->getHeight(), 10);
	// Both sides hold 13 x 10 x 4 = 520 bytes, with no padding between rows, so one index serves
	// both.
	ASSERT_EQ(image->getDataSize(), int32_t(cmyk.size()));
	// A dumped value of 200 must appear as 55 in the image, give or take 1 for rounding.
	for (size_t i = 0; i < cmyk.size(); ++i)
		ASSERT_NEAR(image->getData()[i], 255 - cmyk[i], 1) << "byte " << i;
}
