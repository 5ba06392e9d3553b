/*
 * Writes small images as TGA, PNG and PCX and checks the bytes from three sides: header fields at
 * fixed offsets, the pixels the same class reads back, and the pixels ImageMagick reads. Bytes go
 * from written() to format.read() and to readByImageMagick(), and both results are compared as
 * RGBA bytes by largestDifference(). The remaining tests cover refused pixel formats, a missing
 * palette and streams too small for the file. The helpers record failures with EXPECT and carry
 * on, so a failed write or convert shows up before the comparisons that depend on it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Core/Io/DynamicMemoryStream.h"
#include "Drawing/ImageFormatPcx.h"
#include "Drawing/ImageFormatPng.h"
#include "Drawing/ImageFormatTga.h"
#include "DrawingTestSupport.h"

using namespace korvane;
using namespace korvane::drawing;
using namespace korvane::drawing::test;

namespace
{

//! Colours that differ from pixel to pixel, alpha included.
Ref<Image> gradient(const PixelFormat& pixelFormat, int32_t width, int32_t height)
{
	Ref<Image> image = new Image(pixelFormat, width, height);
	// Width and height must be at least 2, because the divisors are width - 1 and height - 1. In
	// an 11 x 6 image, pixel (1, 0) gets red 0.1, green 0, blue 3/6 and alpha 7/10.
	for (int32_t y = 0; y < height; ++y)
		for (int32_t x = 0; x < width; ++x)
			image->setPixel(x, y, ColorRgbaF(
				float(x) / float(width - 1),
				float(y) / float(height - 1),
				float((x * 3 + y * 5) % 7) / 6.0f,
				float((x * 7 + y * 3) % 11) / 10.0f
			));
	return image;
}

std::vector<uint8_t> written(IImageFormat& format, const Image& image)
{
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream();
	// EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function that
	// returns a vector cannot do.
	EXPECT_TRUE(format.write(stream, &image));
	return stream->getBuffer();
}

//! Largest difference per channel; alpha is left out unless asked for.
int32_t largestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool withAlpha)
{
	// A size mismatch is a failure of its own; the loop then stays within the shorter vector.
	EXPECT_EQ(a.size(), b.size());
	int32_t worst = 0;
	for (size_t i = 0; i < a.size() && i < b.size(); ++i)
	{
		// Bytes come in groups of R, G, B, A, so indexes 3, 7, 11 and so on are alpha.
		if (i % 4 == 3 && !withAlpha)
			continue;
		worst = std::max(worst, std::abs(int32_t(a[i]) - int32_t(b[i])));
	}
	return worst;
}

//! What ImageMagick reads from the file, in display order.
std::vector<uint8_t> readByImageMagick(const TempFolder& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
	const std::string path = folder.file(name);
	writeFile(path, bytes);
	const std::string dump = path + ".rgba";
	// The rgba: output is headerless, four bytes a pixel at 8 bits, the same layout as
	// rgbaBytes(). With -auto-orient an orientation stored in the file is applied, so rows compare
	// from the top down.
	const std::string command = "convert '" + path + "' -auto-orient -depth 8 'rgba:" + dump + "' 2>/dev/null";
	EXPECT_EQ(std::system(command.c_str()), 0) << "ImageMagick's convert is needed (scripts/packages.txt)";
	return readFile(dump);
}

}

TEST(ImageFormatWriterTest, TgaReadsBackHereAndInImageMagick)
{
	struct Case
	{
		// A reference, so the format must outlive the table; the PixelFormat getters return the
		// same object on every call.
		const PixelFormat& source;
		uint8_t depth;
		// Low four bits: number of alpha bits; 0x20: rows run from the top. 0x28 is therefore
		// top-down with 8 alpha bits, and Bgrx32 has 32-bit pixels but declares no alpha.
		uint8_t descriptor;
		bool alpha;
		int32_t tolerance;  // 5-bit channels widen differently in ImageMagick
	};
	const Case cases[] = {
		{ PixelFormat::getRgb555(), 15, 0x20, false, 1 },
		{ PixelFormat::getRgb565(), 16, 0x20, false, 1 },
		{ PixelFormat::getBgr24(), 24, 0x20, false, 0 },
		{ PixelFormat::getRgb24(), 24, 0x20, false, 0 },
		{ PixelFormat::getBgra32(), 32, 0x28, true, 0 },
		{ PixelFormat::getRgba32(), 32, 0x28, true, 0 },
		{ PixelFormat::getBgrx32(), 32, 0x20, false, 0 },
	};
	TempFolder folder;
	ASSERT_TRUE(folder.valid());
	for (const Case& c : cases)
	{
		// Depth and descriptor in one number: 32 and 0x28 show as 3240. Rgb24 and Bgr24 both show
		// as 2432.
		SCOPED_TRACE(int(c.depth) * 100 + c.descriptor);
		// Eleven 24-bit pixels make a row of 33 bytes, so padding to a multiple of four would
		// shift the later rows and be noticed.
		Ref<Image> source = gradient(c.source, 11, 6);

		ImageFormatTga format;
		std::vector<uint8_t> bytes = written(format, *source);
		// A TGA header is 18 bytes; the fixed offsets below are only valid from that size on.
		ASSERT_GE(bytes.size(), 18u);
		// Type 2 is uncompressed true colour. Width and height follow as 16-bit values, low byte
		// first.
		EXPECT_EQ(bytes[2], 2);
		EXPECT_EQ(bytes[12] | (bytes[13] << 8), 11);
		EXPECT_EQ(bytes[14] | (bytes[15] << 8), 6);
		EXPECT_EQ(bytes[16], c.depth);
		EXPECT_EQ(bytes[17], c.descriptor);

		// 16-bit pixels are stored as 5-5-5: compare with the source in the stored format.
		Ref<Image> back = format.read(streamOver(bytes));
		ASSERT_TRUE(back);
		Ref<Image> stored = source->clone();
		// convert() changes the image it is called on, hence the clone. Once both sides have lost
		// the same bits, such as the sixth green bit of Rgb565, the difference must be exactly 0.
		ASSERT_TRUE(stored->convert(back->getPixelFormat()));
		EXPECT_EQ(largestDifference(rgbaBytes(*back), rgbaBytes(*stored), c.alpha), 0);

		const std::vector<uint8_t> seen = readByImageMagick(folder, "written.tga", bytes);
		// Compared with the image read back, not the source, so the tolerance covers only how
		// 5-bit values are widened and not the loss in storing them.
		EXPECT_LE(largestDifference(seen, rgbaBytes(*back), c.alpha), c.tolerance);
	}
}

TEST(ImageFormatWriterTest, TgaRefusesOtherPixelFormats)
{
	ImageFormatTga format;
	Ref<Palette> palette = new Palette(2);
	Ref<Image> images[] = {
		new Image(PixelFormat::getPalette8(), 2, 2, palette),
		new Image(PixelFormat::getRgbaFloat(), 2, 2),
	};
	for (const Ref<Image>& image : images)
	{
		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream();
		EXPECT_FALSE(format.write(stream, image));
		// The refusal has to come before the header is written, otherwise the stream would hold a
		// partial file.
		EXPECT_TRUE(stream->getBuffer().empty());
	}
}

TEST(ImageFormatWriterTest, PngReadsBackHereAndInImageMagick)
{
	struct Case
	{
		const PixelFormat& source;
		// PNG colour type: 6 is RGB with alpha, 2 is RGB without.
		uint8_t colorType;
		bool alpha;
	};
	const Case cases[] = {
		{ PixelFormat::getRgba32(), 6, true },
		{ PixelFormat::getBgra32(), 6, true },
		{ PixelFormat::getRgb24(), 2, false },
		{ PixelFormat::getRgb565(), 2, false },
	};
	TempFolder folder;
	ASSERT_TRUE(folder.valid());
	for (const Case& c : cases)
	{
		SCOPED_TRACE(int(c.colorType) * 100 + c.source.getColorBits());
		Ref<Image> source = gradient(c.source, 11, 6);

		ImageFormatPng format;
		std::vector<uint8_t> bytes = written(format, *source);
		// Eight signature bytes and the 25-byte IHDR chunk make 33. Its data starts at 16 with two
		// 4-byte sizes, which puts bit depth at 24 and colour type at 25.
		ASSERT_GE(bytes.size(), 33u);
		EXPECT_EQ(bytes[24], 8);
		EXPECT_EQ(bytes[25], c.colorType);

		Ref<Image> back = format.read(streamOver(bytes));
		ASSERT_TRUE(back);
		// The reader gives blue-first formats whatever order the source had, so the pixels are
		// compared as RGBA bytes and not as raw data.
		EXPECT_EQ(back->getPixelFormat(), c.alpha ? PixelFormat::getBgra32() : PixelFormat::getBgr24());
		EXPECT_EQ(largestDifference(rgbaBytes(*back), rgbaBytes(*source), c.alpha), 0);

		const std::vector<uint8_t> seen = readByImageMagick(folder, "written.png", bytes);
		EXPECT_EQ(largestDifference(seen, rgbaBytes(*back), c.alpha), 0);
	}
}

TEST(ImageFormatWriterTest, PcxReadsBackHereAndInImageMagick)
{
	// Rows with long runs, lone values above 63 and at or above 192, and a short palette.
	const int32_t width = 70, height = 4;
	for (int32_t paletteSize : { 256, 16 })
	{
		SCOPED_TRACE(paletteSize);
		Ref<Palette> palette = new Palette(paletteSize);
		// Components are multiples of 1/255, so a byte per component holds them exactly and the
		// entries can be compared for equality later. Alpha is 0 because the file's palette has
		// only three bytes an entry.
		for (int32_t i = 0; i < paletteSize; ++i)
			palette->set(i, ColorRgbaF(i / 255.0f, (255 - i) / 255.0f, ((i * 7) % 256) / 255.0f, 0.0f));

		Ref<Image> source = new Image(PixelFormat::getPalette8(), width, height, palette);
		uint8_t* data = source->getData();
		for (int32_t x = 0; x < width; ++x)
		{
			// A PCX run holds at most 63 pixels, so these 70 equal values need two runs, such as
			// 63 and 7.
			data[x] = 5;
			// Bytes from 192 up mark a run, so a lone 200 has to be written as a run of one, while
			// 64 and 63 can stand as they are. With 16 colours the three values become 8, 0 and
			// 15.
			data[width + x] = uint8_t((x % 3 == 0 ? 200 : x % 3 == 1 ? 64 : 63) % paletteSize);
			// 66 equal values pass the run limit by three, then 66 to 69 follow singly.
			data[2 * width + x] = uint8_t((x < 66 ? 255 : x) % paletteSize);
			data[3 * width + x] = uint8_t((x / 2) % paletteSize);
		}

		ImageFormatPcx format;
		std::vector<uint8_t> bytes = written(format, *source);
		// 128 header bytes, then the rows, then 769 bytes of palette: the marker 12 and 256
		// entries of three bytes. More than that sum means there are rows too.
		ASSERT_GT(bytes.size(), 128u + 769u);
		EXPECT_EQ(bytes[bytes.size() - 769], 12);

		Ref<Image> back = format.read(streamOver(bytes));
		ASSERT_TRUE(back);
		// Compares indexes, not colours, so two entries of equal colour could not hide a wrong
		// index.
		EXPECT_EQ(std::vector<uint8_t>(back->getData(), back->getData() + back->getDataSize()),
			std::vector<uint8_t>(data, data + source->getDataSize()));
		for (int32_t i = 0; i < 256; ++i)
		{
			// The file always holds 256 entries; those past a short palette come back white.
			const ColorRgbaF expected = i < paletteSize ? palette->get(i) : ColorRgbaF(1.0f, 1.0f, 1.0f, 0.0f);
			ASSERT_EQ(back->getPalette()->get(i), expected) << i;
		}

		TempFolder folder;
		ASSERT_TRUE(folder.valid());
		const std::vector<uint8_t> seen = readByImageMagick(folder, "written.pcx", bytes);
		EXPECT_EQ(largestDifference(seen, rgbaBytes(*source), false), 0);
	}
}

TEST(ImageFormatWriterTest, PcxHeaderDescribesTheImage)
{
	Ref<Palette> palette = new Palette(2);
	Ref<Image> image = new Image(PixelFormat::getPalette8(), 2, 2, palette);

	ImageFormatPcx format;
	std::vector<uint8_t> bytes = written(format, *image);
	ASSERT_GE(bytes.size(), 128u);
	const std::vector<uint8_t> start(bytes.begin(), bytes.begin() + 16);
	// After the first four bytes come left, top, right and bottom as 16-bit values. Right and
	// bottom are inclusive, so a 2 x 2 image has 1 and 1; the two 100s are the resolution.
	EXPECT_EQ(start, (std::vector<uint8_t>{ 10, 5, 1, 8, 0, 0, 0, 0, 1, 0, 1, 0, 100, 0, 100, 0 }));
	// One colour plane, then the bytes per row in it.
	EXPECT_EQ(bytes[65], 1);
	EXPECT_EQ(bytes[66] | (bytes[67] << 8), 2);

	Ref<Image> back = format.read(streamOver(bytes));
	ASSERT_TRUE(back);
	EXPECT_EQ(back->getWidth(), 2);
	EXPECT_EQ(back->getHeight(), 2);
}

TEST(ImageFormatWriterTest, PcxRefusesImagesWithoutPalette)
{
	ImageFormatPcx format;

	// Not palettized: nothing is written.
	Ref<Image> rgb = new Image(PixelFormat::getRgb24(), 2, 2);
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream();
	EXPECT_FALSE(format.write(stream, rgb));
	EXPECT_TRUE(stream->getBuffer().empty());

	// Palettized without a palette: the rows are out before that shows.
	Ref<Image> indexes = new Image(PixelFormat::getPalette8(), 2, 2);
	stream = new DynamicMemoryStream();
	EXPECT_FALSE(format.write(stream, indexes));
	// Each row is two zero indexes and takes two bytes, either as count and value or as two plain
	// bytes: 132 in all.
	EXPECT_EQ(stream->getBuffer().size(), 128u + 2 * 2);
}

TEST(ImageFormatWriterTest, ShortWritesFail)
{
	Ref<Palette> palette = new Palette(4);
	struct Case
	{
		Ref<IImageFormat> format;
		Ref<Image> image;
	};
	const Case cases[] = {
		{ new ImageFormatPng(), gradient(PixelFormat::getRgba32(), 8, 8) },
		{ new ImageFormatTga(), gradient(PixelFormat::getRgba32(), 8, 8) },
		{ new ImageFormatPcx(), new Image(PixelFormat::getPalette8(), 8, 8, palette) },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.format->getTypeInfo().getName());
		// 10 bytes end inside any of the three headers, 60 inside the TGA pixels, and 140 just
		// past the 128-byte PCX header.
		for (int32_t room : { 0, 10, 60, 140 })
		{
			// The extra byte keeps data() from being null when room is 0. The stream is told only
			// about room, and the buffer is declared first so that it outlives it.
			std::vector<uint8_t> buffer(size_t(room) + 1);
			Ref<MemoryStream> stream = new MemoryStream(buffer.data(), room, false, true);
			LogCapture errors(log::error);
			EXPECT_FALSE(c.format->write(stream, c.image)) << room;
		}
	}
}
