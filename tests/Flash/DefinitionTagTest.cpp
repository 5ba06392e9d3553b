/*
 * Writes SWF definition tags for shapes, bitmaps, fonts, text, buttons and sprites, reads them as
 * a movie and checks the objects stored under their ids. Helpers assemble the bit-packed bodies,
 * and `readTags` wraps them in a movie; the tests then fetch the result with `getCharacter`,
 * `getBitmap` or `getFont` and compare its fields. Tests for several tag versions loop over them,
 * so that differences in layout are checked against the same expectations. Malformed input has two
 * outcomes here: the whole read fails and gives null, or the movie loads without the refused
 * bitmap.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include "Common/LogCapture.h"
#include "Flash/FlashBitmap.h"
#include "Flash/FlashButton.h"
#include "Flash/FlashEdit.h"
#include "Flash/FlashFont.h"
#include "Flash/FlashMorphShape.h"
#include "Flash/FlashShape.h"
#include "Flash/FlashSprite.h"
#include "Flash/FlashText.h"
#include "SwfTestSupport.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

namespace
{

// A null result means the read failed. A lossless bitmap refused for its size leaves the movie
// valid, so those tests check the movie and the bitmap separately.
Ref<FlashMovie> readTags(std::vector<Bytes> tags, uint8_t version = 8)
{
	return readMovie(movieOf(std::move(tags), version));
}

// Builds a complete shape tag for versions 1 to 4; other values would index outside `codes` or
// pick its filler entry 0. `draw` adds the edge records and must leave the end record to this
// function.
Bytes shapeTag(int32_t version, uint16_t id, const std::vector<Fill>& fills, const std::vector<Line>& lines,
	const std::function<void(ShapeRecords&)>& draw)
{
	SwfBits b;
	b.u16(id);
	// The helper takes both x limits before the y limits, the order in the file, whereas `SwfRect`
	// reads back as left, top, right, bottom: -10, -20, 110, 220.
	rect(b, -10, 110, -20, 220);
	// Version 4 has a second rectangle for the bounds without strokes, and a flag byte, between
	// the shape bounds and the styles.
	if (version == 4)
	{
		rect(b, 0, 100, 0, 200);
		b.u8(0x01);
	}
	// `styles` fills in both bit widths, and the edge records need them to write style indices, so
	// the styles must be written first.
	int32_t fillBits = 0, lineBits = 0;
	styles(b, fills, lines, version, fillBits, lineBits);
	ShapeRecords records(b, fillBits, lineBits, version);
	draw(records);
	records.end();
	static const uint32_t codes[] = { 0, 2, 22, 32, 83 };
	return tag(codes[version], b.data());
}

// Pixels are stored row by row without padding: (1, 1) in a picture 16 wide is element 17.
// Coordinates are not checked, so the caller has to stay inside the picture.
const SwfColor& pixel(const FlashBitmap* bitmap, uint32_t x, uint32_t y)
{
	return bitmap->getBits()[y * bitmap->getWidth() + x];
}

//! RGB picture of flat blocks, so that JPEG keeps the colours within a few steps.
Bytes blocks(int32_t width, int32_t height)
{
	Bytes rgb(size_t(width * height * 3));
	for (int32_t y = 0; y < height; ++y)
		for (int32_t x = 0; x < width; ++x)
		{
			uint8_t* p = &rgb[size_t((y * width + x) * 3)];
			// The colours meet in the middle column. Tests sample near the outer edges, away from
			// the seam where compression would blend them.
			const bool left = x < width / 2;
			p[0] = left ? 200 : 20;
			p[1] = 40;
			p[2] = left ? 20 : 220;
		}
	return rgb;
}

// Colours may be off by 8 steps because JPEG is lossy. Alpha must match exactly, since it is
// either stored losslessly or 255.
void expectNear(const SwfColor& c, int r, int g, int b, int a)
{
	EXPECT_NEAR(c.red, r, 8);
	EXPECT_NEAR(c.green, g, 8);
	EXPECT_NEAR(c.blue, b, 8);
	EXPECT_EQ(c.alpha, a);
}

}

TEST(DefinitionTagTest, ShapesOfEveryVersionWithSolidGradientAndBitmapFills)
{
	Matrix gm;
	// 0x8000 in 16.16 fixed point is 0.5.
	gm.scaleX = 0x8000;
	gm.translateX = 50;
	const std::vector<Fill> fills{ Fill::solid({ 10, 20, 30, 40 }),
		Fill::gradient(0x10, gm, { { 0, { 255, 0, 0, 255 } }, { 128, { 0, 255, 0, 255 } }, { 255, { 0, 0, 255, 255 } } }),
		Fill::bitmap(0x41, 7, gm) };
	for (int32_t version : { 1, 2, 3, 4 })
	{
		// Style indices count from 1, so fill 2 is the gradient. Edges are relative to the pen:
		// from (100, 0) the curve's control point is (150, 50) and its end (200, 0), and the line
		// of -100 returns to (100, 0).
		Ref<FlashMovie> movie = readTags({ shapeTag(version, 3, fills, { Line{ 40, { 1, 2, 3, 255 } } }, [](ShapeRecords& r) {
			ShapeRecords::Change c;
			c.move = true;
			c.x = 100;
			c.fill0 = 2;
			c.line = 1;
			r.change(c);
			r.curve(50, 50, 50, -50);
			r.line(-100, 0);
		}) });
		ASSERT_TRUE(movie) << version;
		FlashShape* shape = checkedCast<FlashShape>(movie->getCharacter(3));
		ASSERT_TRUE(shape);
		EXPECT_EQ(shape->getShapeBounds(), (SwfRect{ -10.0f, -20.0f, 110.0f, 220.0f }));
		ASSERT_EQ(shape->getFillStyles().size(), 3u);
		// Shape versions 1 and 2 store colours without alpha, so the 40 is lost and the fill reads
		// as opaque.
		const SwfColor solid = version >= 3 ? SwfColor{ 10, 20, 30, 40 } : SwfColor{ 10, 20, 30, 255 };
		EXPECT_EQ(shape->getFillStyles()[0].getColorRecords()[0].color, solid);
		const FlashFillStyle& gradient = shape->getFillStyles()[1];
		EXPECT_EQ(gradient.getGradientType(), FlashFillStyle::GtLinear);
		ASSERT_EQ(gradient.getColorRecords().size(), 3u);
		// Ratios are divided by 255, not 256: 128 / 255 = 0.5019608.
		EXPECT_FLOAT_EQ(gradient.getColorRecords()[1].ratio, 0.5019608f);
		EXPECT_EQ(gradient.getGradientMatrix()[0], 0.5f);
		EXPECT_EQ(shape->getFillStyles()[2].getFillBitmap(), 7);
		ASSERT_EQ(shape->getLineStyles().size(), 1u);
		EXPECT_EQ(shape->getLineStyles()[0].width, 40);

		ASSERT_EQ(shape->getPaths().size(), 1u);
		const std::vector<SubPath>& subPaths = shape->getPaths()[0].getSubPaths();
		ASSERT_EQ(subPaths.size(), 1u);
		EXPECT_EQ(subPaths[0].fillStyle0, 2);
		EXPECT_EQ(subPaths[0].lineStyle, 1);
		ASSERT_EQ(subPaths[0].segments.size(), 2u);
		const SubPathSegment& curve = subPaths[0].segments[0];
		EXPECT_EQ(curve.type, SubPathSegment::SstQuadratic);
		EXPECT_EQ(curve.points, (std::vector<Vector2>{ { 100, 0 }, { 150, 50 }, { 200, 0 } }));
		EXPECT_EQ(subPaths[0].segments[1].points[1], Vector2(100, 0));
	}
}

TEST(DefinitionTagTest, NewStylesStartANewPathWithOffsetIndices)
{
	Ref<FlashMovie> movie = readTags({ shapeTag(2, 1, { Fill::solid({}), Fill::solid({}), Fill::solid({}) }, { Line{} }, [](ShapeRecords& r) {
		ShapeRecords::Change first;
		first.fill0 = 3;
		r.change(first);
		r.line(10, 0);
		ShapeRecords::Change fresh;
		fresh.newStyles = true;
		fresh.fills = { Fill::solid({ 1, 1, 1, 255 }), Fill::solid({ 2, 2, 2, 255 }) };
		fresh.lines = { Line{ 5, {} } };
		fresh.fill1 = 1;
		fresh.line = 1;
		r.change(fresh);
		r.line(0, 10);
	}) });
	ASSERT_TRUE(movie);
	FlashShape* shape = checkedCast<FlashShape>(movie->getCharacter(1));
	ASSERT_TRUE(shape);
	ASSERT_EQ(shape->getFillStyles().size(), 5u);
	EXPECT_EQ(shape->getLineStyles().size(), 2u);
	ASSERT_EQ(shape->getPaths().size(), 2u);
	const SubPath& before = shape->getPaths()[0].getSubPaths().at(0);
	EXPECT_EQ(before.fillStyle0, 3);
	const SubPath& after = shape->getPaths()[1].getSubPaths().at(0);
	// Fill 3 belonged to the old set and must not carry over into the new path.
	EXPECT_EQ(after.fillStyle0, 0);
	EXPECT_EQ(after.fillStyle1, 4);
	EXPECT_EQ(after.lineStyle, 2);
	// The pen position does carry over: the new path starts where the first line ended.
	EXPECT_EQ(after.segments[0].points[0], Vector2(10, 0));
}

TEST(DefinitionTagTest, MorphShapeKeepsItsStartShape)
{
	for (int32_t version : { 1, 2 })
	{
		// The body holds start and end bounds, styles given as start and end pairs, then the start
		// edges and the end edges. The expectations cover just the start side.
		SwfBits b;
		b.u16(9);
		rect(b, 0, 100, 0, 50);
		rect(b, 0, 300, 0, 300);
		// The second version adds edge bounds for both shapes and a flag byte.
		if (version == 2)
		{
			rect(b, 0, 100, 0, 50);
			rect(b, 0, 300, 0, 300);
			b.u8(0);
		}
		// The offset to the end edges is 0 here, and the shape must still read.
		b.u32(0);
		b.u8(1);
		b.u8(0x00);
		rgba(b, { 1, 2, 3, 4 });
		rgba(b, { 5, 6, 7, 8 });
		b.u8(0);
		// Two 4-bit widths open the edge records: fill indices take 1 bit and line indices none,
		// matching the values given to `ShapeRecords`.
		b.ub(1, 4);
		b.ub(0, 4);
		ShapeRecords start(b, 1, 0, version);
		ShapeRecords::Change c;
		c.fill0 = 1;
		start.change(c);
		start.line(100, 0);
		start.end();
		b.ub(1, 4);
		b.ub(0, 4);
		ShapeRecords end(b, 1, 0, version);
		// The end shape has two lines against one in the start shape, so mixing them up would
		// change the segment count checked below.
		end.line(0, 300);
		end.line(300, 0);
		end.end();
		Ref<FlashMovie> movie = readTags({ tag(version == 1 ? 46 : 84, b.data()) });
		ASSERT_TRUE(movie);
		FlashMorphShape* morph = checkedCast<FlashMorphShape>(movie->getCharacter(9));
		ASSERT_TRUE(morph);
		EXPECT_EQ(morph->getShapeBounds(), (SwfRect{ 0, 0, 100, 50 }));
		ASSERT_EQ(morph->getFillStyles().size(), 1u);
		EXPECT_EQ(morph->getFillStyles()[0].getColorRecords()[0].color, (SwfColor{ 1, 2, 3, 4 }));
		ASSERT_EQ(morph->getPaths().size(), 1u);
		ASSERT_EQ(morph->getPaths()[0].getSubPaths().size(), 1u);
		EXPECT_EQ(morph->getPaths()[0].getSubPaths()[0].segments.size(), 1u);
	}
}

TEST(DefinitionTagTest, LosslessBitmapsOfEveryFormatAndVersion)
{
	// Each case lists its pixels row by row, and the height follows from them: 10 colours at width
	// 5 make 2 rows. Padding bytes of 9 in the first case lie outside its two-colour palette, so
	// reading them as pixels would show.
	struct Case
	{
		int32_t version;
		uint8_t format;
		uint16_t width;
		Bytes palette;
		Bytes rows;	// padded as stored
		std::vector<SwfColor> expected;
	} cases[] = {
		// Colour-mapped, width 5: index rows of 8 bytes.
		{ 1, 3, 5, { 255, 0, 0, 0, 255, 0 }, { 0, 1, 1, 0, 1, 9, 9, 9, 1, 1, 0, 0, 0, 9, 9, 9 },
			{ { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 255, 0, 255 }, { 255, 0, 0, 255 }, { 0, 255, 0, 255 },
				{ 0, 255, 0, 255 }, { 0, 255, 0, 255 }, { 255, 0, 0, 255 }, { 255, 0, 0, 255 }, { 255, 0, 0, 255 } } },
		{ 2, 3, 1, { 10, 20, 30, 40, 50, 60, 70, 80 }, { 1, 0, 0, 0, 0, 0, 0, 0 }, { { 50, 60, 70, 80 }, { 10, 20, 30, 40 } } },
		// 15-bit pixels: 0x7C00 is red 248; rows of 2 pixels padded to 4 bytes.
		{ 1, 4, 2, {}, { 0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F },
			{ { 248, 0, 0, 255 }, { 0, 248, 0, 255 }, { 0, 0, 248, 255 }, { 248, 248, 248, 255 } } },
		// 32-bit pixels: the first byte is alpha in version 2, ignored in version 1.
		{ 1, 5, 1, {}, { 0x80, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03 }, { { 255, 0, 0, 255 }, { 1, 2, 3, 255 } } },
		{ 2, 5, 1, {}, { 0x80, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03 }, { { 255, 0, 0, 128 }, { 1, 2, 3, 0 } } },
		// Format 4 in version 2 is read as 32-bit pixels.
		{ 2, 4, 1, {}, { 0xFF, 0x10, 0x20, 0x30, 0x7F, 0x40, 0x50, 0x60 }, { { 16, 32, 48, 255 }, { 64, 80, 96, 127 } } },
	};
	for (const Case& c : cases)
	{
		const uint16_t height = uint16_t(c.expected.size() / c.width);
		SwfBits b;
		b.u16(4);
		b.u8(c.format);
		b.u16(c.width);
		b.u16(height);
		// Colour-mapped data alone has this byte, which holds the palette size less one: 6 bytes
		// at 3 per colour are 2 entries, stored as 1. Version 2 palettes take 4 bytes per entry
		// because they include alpha.
		if (c.format == 3)
			b.u8(uint32_t(c.palette.size() / (c.version == 1 ? 3 : 4) - 1));
		// Palette and rows form one compressed stream, with the palette in front.
		Bytes raw = c.palette;
		raw.insert(raw.end(), c.rows.begin(), c.rows.end());
		b.bytes(deflate(raw));
		Ref<FlashMovie> movie = readTags({ tag(c.version == 1 ? 20 : 36, b.data()) });
		ASSERT_TRUE(movie);
		FlashBitmap* bitmap = movie->getBitmap(4);
		ASSERT_TRUE(bitmap);
		EXPECT_EQ(bitmap->getWidth(), c.width);
		EXPECT_EQ(bitmap->getImageHeight(), height);
		for (size_t i = 0; i < c.expected.size(); ++i)
			EXPECT_EQ(bitmap->getBits()[i], c.expected[i]) << "format " << int(c.format) << " version " << c.version << " pixel " << i;
	}
}

TEST(DefinitionTagTest, LosslessPaletteOf256EntriesAndShortData)
{
	SwfBits b;
	b.u16(1);
	b.u8(3);
	b.u16(4);
	b.u16(2);
	// The size is stored less one, so 255 stands for the full 256 entries and must not wrap to 0
	// in the reader.
	b.u8(255);
	Bytes raw;
	// Entry i is (i, 255 - i, 7), so each colour reveals the index it came from: index 254 gives
	// (254, 1, 7).
	for (int i = 0; i < 256; ++i)
		raw.insert(raw.end(), { uint8_t(i), uint8_t(255 - i), 7 });
	// One row of four indices, where the 4 x 2 picture needs two. The data ends after 772 of 776
	// bytes.
	raw.insert(raw.end(), { 255, 254, 0, 1 });
	// The second row is missing: it reads as index 0.
	b.bytes(deflate(raw));
	Ref<FlashMovie> movie = readTags({ tag(20, b.data()) });
	ASSERT_TRUE(movie);
	FlashBitmap* bitmap = movie->getBitmap(1);
	ASSERT_TRUE(bitmap);
	EXPECT_EQ(pixel(bitmap, 0, 0), (SwfColor{ 255, 0, 7, 255 }));
	EXPECT_EQ(pixel(bitmap, 1, 0), (SwfColor{ 254, 1, 7, 255 }));
	EXPECT_EQ(pixel(bitmap, 3, 0), (SwfColor{ 1, 254, 7, 255 }));
	EXPECT_EQ(pixel(bitmap, 2, 1), (SwfColor{ 0, 255, 7, 255 }));
}

TEST(DefinitionTagTest, LosslessUnknownFormatDefinesNothingAndHugeSizesAreRefused)
{
	{
		korvane::test::LogCapture debug(log::debug);
		// Format 6 is unknown. The reader stops after id, format, width and height, which leaves
		// the last of the 8 bytes unread; this is logged, and the movie still loads.
		Ref<FlashMovie> movie = readTags({ tag(20, { 1, 0, 6, 1, 0, 1, 0, 0 }) });
		ASSERT_TRUE(movie);
		EXPECT_FALSE(movie->getBitmap(1));
		const std::vector<std::wstring> lines = debug.lines();
		EXPECT_NE(std::find(lines.begin(), lines.end(), L"Read too few bytes (1 left) in tag 20"), lines.end());
	}
	{
		// Two bytes of data cannot inflate to the pixels: the bitmap is refused before anything is allocated.
		korvane::test::LogCapture errors;
		Ref<FlashMovie> movie = readTags({ tag(36, { 1, 0, 5, 0xFF, 0xFF, 0xFF, 0xFF, 0x78, 0x9C }) });
		ASSERT_TRUE(movie);
		EXPECT_FALSE(movie->getBitmap(1));
		EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"DefineBitsLossless2 failed; 2 bytes of data cannot hold 65535 x 65535 pixels" });
	}
	{
		korvane::test::LogCapture errors;
		// `create` has its own size limit, checked here without a tag, so callers that do not come
		// through the lossless reader meet it too.
		Ref<FlashBitmap> bitmap = new FlashBitmap();
		EXPECT_FALSE(bitmap->create(0xFFFF, 0xFFFF));
		EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"Create bitmap failed; 65535 x 65535 pixels is too large" });
	}
}

// A 26-byte lossless tag that claims 8192 x 8192 pixels is refused before any pixel memory is
// taken; the tags after it still read.
TEST(DefinitionTagTest, LosslessDataTooShortForItsSizeIsRefused)
{
	// Writes a 32-bit pixel bitmap whose stated size is independent of its data, so the two can be
	// made to disagree.
	auto lossless = [](uint16_t id, uint16_t width, uint16_t height, const Bytes& data)
	{
		SwfBits b;
		b.u16(id);
		b.u8(5);
		b.u16(width);
		b.u16(height);
		b.bytes(data);
		return tag(36, b.data());
	};
	const Bytes claim = lossless(1, 8192, 8192, deflate(Bytes(1000, 0)));
	// A 2-byte tag header, 7 bytes of fields and 17 of compressed data. Deflate expands at most
	// about 1032 to 1, so 17 bytes give under 18,000 bytes, against 268,435,456 for 8192 x 8192
	// pixels of 4 bytes.
	ASSERT_EQ(claim.size(), 26u);

	korvane::test::LogCapture errors;
	Ref<FlashMovie> movie = readTags({ claim, lossless(2, 1, 1, deflate({ 0xFF, 1, 2, 3 })) });
	ASSERT_TRUE(movie);
	EXPECT_FALSE(movie->getBitmap(1));
	ASSERT_TRUE(movie->getBitmap(2));
	EXPECT_EQ(movie->getBitmap(2)->getBits()[0], (SwfColor{ 1, 2, 3, 255 }));
	EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"DefineBitsLossless2 failed; 17 bytes of data cannot hold 8192 x 8192 pixels" });

	// Data that zlib's best ratio can inflate to every row is taken, however much it claims.
	const uint64_t rowsOfZeros = 256 * 1024 * 4;
	// A megabyte of zeros compresses close to the best ratio deflate can reach, so a tighter
	// plausibility limit would wrongly refuse this bitmap.
	Ref<FlashMovie> zeros = readTags({ lossless(3, 1024, 256, deflate(Bytes(rowsOfZeros, 0))) });
	ASSERT_TRUE(zeros);
	EXPECT_TRUE(zeros->getBitmap(3));
}

// A movie's bitmaps together hold at most a bound of pixels; one beyond it is refused.
TEST(DefinitionTagTest, BitmapsOfOneMovieStayUnderTheirBound)
{
	// Makes a bitmap with one palette entry: 3 colour bytes, then one index per pixel. The widths
	// used are multiples of 4, so the rows need no padding.
	auto palette = [](uint16_t id, uint16_t width, uint16_t height)
	{
		SwfBits b;
		b.u16(id);
		b.u8(3);
		b.u16(width);
		b.u16(height);
		b.u8(0);
		b.bytes(deflate(Bytes(3 + size_t(width) * height, 0)));
		return tag(20, b.data());
	};
	korvane::test::LogCapture errors;
	// Each large bitmap has 4096 x 4096 = 16,777,216 pixels, and four of them add up to exactly
	// 67,108,864. Reaching the bound is allowed; the 4 pixels of the fifth bitmap pass it.
	Ref<FlashMovie> movie = readTags({ palette(1, 4096, 4096), palette(2, 4096, 4096), palette(3, 4096, 4096),
		palette(4, 4096, 4096), palette(5, 4, 1) });
	ASSERT_TRUE(movie);
	EXPECT_EQ(movie->getBitmapPixelCount(), FlashMovie::MaxBitmapPixelCount);
	EXPECT_TRUE(movie->getBitmap(4));
	EXPECT_FALSE(movie->getBitmap(5));
	EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"DefineBitsLossless failed; 4 x 1 pixels pass the 67108864 that a movie's bitmaps may hold" });
}

TEST(DefinitionTagTest, JpegBitmaps)
{
	const int32_t w = 16, h = 8;
	const Bytes rgb = blocks(w, h);

	// DefineBits after JPEGTables.
	const Bytes tables = jpegTables();
	SwfBits bits1;
	bits1.u16(1);
	// This image comes without its tables, so tag 8 has to stand before tag 6 in the movie.
	bits1.bytes(jpegImage(rgb, w, h, false));

	// DefineBitsJPEG2 as a tables stream and an image stream, and one whose data begins with
	// the swapped end and start markers of old authoring tools in front of a whole JPEG.
	SwfBits bits2;
	bits2.u16(2);
	bits2.bytes(tables);
	bits2.bytes(jpegImage(rgb, w, h, false));
	SwfBits bits5;
	bits5.u16(5);
	bits5.bytes({ 0xFF, 0xD9, 0xFF, 0xD8 });
	bits5.bytes(jpegImage(rgb, w, h, true));

	// DefineBitsJPEG3 with alpha, and one whose alpha offset is the data size.
	const Bytes whole = jpegImage(rgb, w, h, true);
	// Pixel i gets alpha 2i. With 128 pixels the largest value is 254, so nothing wraps and each
	// alpha identifies its pixel.
	Bytes alpha(size_t(w * h));
	for (size_t i = 0; i < alpha.size(); ++i)
		alpha[i] = uint8_t(i * 2);
	SwfBits bits3;
	bits3.u16(3);
	// The field counts the JPEG bytes and so marks where the compressed alpha begins. In the
	// variant below it covers all the remaining data, which means there is no alpha and the
	// picture is opaque.
	bits3.u32(uint32_t(whole.size()));
	bits3.bytes(whole);
	bits3.bytes(deflate(alpha));
	SwfBits bits3NoAlpha;
	bits3NoAlpha.u16(4);
	bits3NoAlpha.u32(uint32_t(whole.size()));
	bits3NoAlpha.bytes(whole);

	korvane::test::LogCapture errors;
	Ref<FlashMovie> movie = readTags({ tag(8, tables), tag(6, bits1.data()), tag(21, bits2.data()), tag(35, bits3.data()), tag(35, bits3NoAlpha.data()), tag(21, bits5.data()) });
	ASSERT_TRUE(movie) << ::testing::PrintToString(errors.lines());
	EXPECT_TRUE(errors.lines().empty());
	for (uint16_t id : { 1, 2, 3, 4, 5 })
	{
		FlashBitmap* bitmap = movie->getBitmap(id);
		ASSERT_TRUE(bitmap) << id;
		EXPECT_EQ(bitmap->getWidth(), w);
		EXPECT_EQ(bitmap->getHeight(), h);
		// Pixel (1, 1) is element 17, with alpha 34 in the bitmap that has alpha. Its colour is
		// expected unchanged, not scaled by that alpha.
		expectNear(pixel(bitmap, 1, 1), 200, 40, 20, id == 3 ? 2 * 17 : 255);
		expectNear(pixel(bitmap, 14, 6), 20, 40, 220, id == 3 ? uint8_t((6 * 16 + 14) * 2) : 255);
	}
}

TEST(DefinitionTagTest, JpegTagsRefusedCleanly)
{
	const Bytes whole = jpegImage(blocks(8, 8), 8, 8, true);
	// Each case is read as a movie of its own, because one bad JPEG tag makes the entire read
	// fail. The last one supplies 10 alpha bytes where 8 x 8 pixels need 64.
	struct Case
	{
		const char* why;
		std::vector<Bytes> tags;
	} cases[] = {
		{ "DefineBits without JPEGTables", { tag(6, Bytes{ 1, 0, 0xFF, 0xD8, 0xFF, 0xD9 }) } },
		{ "DefineBitsJPEG3 shorter than its fields", { tag(35, Bytes{ 1, 0, 0, 0 }) } },
		{ "markers cut short", { tag(21, Bytes{ 1, 0, 0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00 }) } },
		{ "image cut in half", { tag(21, [&] { Bytes b{ 1, 0 }; b.insert(b.end(), whole.begin(), whole.begin() + long(whole.size() / 2)); return b; }()) } },
		{ "alpha data short", { tag(35, [&] { SwfBits b; b.u16(1); b.u32(uint32_t(whole.size())); b.bytes(whole); b.bytes(deflate(Bytes(10))); return b.data(); }()) } },
	};
	for (const Case& c : cases)
	{
		korvane::test::LogCapture errors;
		EXPECT_FALSE(readTags(c.tags)) << c.why;
		EXPECT_FALSE(errors.lines().empty()) << c.why;
	}
}

TEST(DefinitionTagTest, FontsWithGlyphsCodesLayoutAndKerning)
{
	// Writes a glyph as bare edge records, without style lists: fill index 1 just marks the
	// inside. The two lines end at (size, size), so the size tells the glyphs apart.
	auto glyph = [](SwfBits& b, int32_t size) {
		b.ub(1, 4);
		b.ub(0, 4);
		ShapeRecords r(b, 1, 0, 0);
		ShapeRecords::Change c;
		c.move = true;
		c.fill1 = 1;
		r.change(c);
		r.line(size, 0);
		r.line(0, size);
		r.end();
	};

	// DefineFont: two glyphs after a 4-byte offset table.
	SwfBits font1;
	font1.u16(1);
	// Glyphs go into their own buffer first because the offset table in front of them needs their
	// sizes.
	SwfBits glyphs1;
	glyph(glyphs1, 100);
	const size_t firstSize = glyphs1.data().size();
	glyph(glyphs1, 200);
	// Offsets count from the start of the table. The first one therefore equals the table's size
	// and also gives the glyph count: 4 / 2 bytes = 2 glyphs.
	font1.u16(4);
	font1.u16(uint32_t(4 + firstSize));
	font1.bytes(glyphs1.data());

	for (int32_t version : { 2, 3 })
	{
		SwfBits f;
		f.u16(2);
		f.u8(0x80 | 0x08 | 0x04);	// layout, wide offsets, wide codes
		f.u8(1);
		f.u8(4);
		f.bytes({ 'T', 'e', 's', 't' });
		f.u16(2);
		SwfBits shapes;
		glyph(shapes, 100);
		const size_t first = shapes.data().size();
		glyph(shapes, 300);
		// The wide table has three 4-byte offsets, two for glyphs and one for the character codes
		// that follow the shapes, so the first glyph starts at 12.
		f.u32(4 * 3);
		f.u32(uint32_t(4 * 3 + first));
		f.u32(uint32_t(4 * 3 + shapes.data().size()));
		f.bytes(shapes.data());
		f.u16('A');
		f.u16(0x263A);
		// Layout data in file order: ascent, descent, leading, one advance per glyph, one
		// rectangle per glyph, then the kerning pairs.
		f.s16(900);
		f.s16(200);
		f.s16(-10);
		f.s16(512);
		f.s16(1024);
		rect(f, 0, 100, -900, 0);
		rect(f, 0, 300, -800, 50);
		f.u16(1);
		f.u16('A');
		f.u16(0x263A);
		f.s16(-40);

		korvane::test::LogCapture errors;
		Ref<FlashMovie> movie = readTags({ tag(10, font1.data()), tag(version == 2 ? 48 : 75, f.data()) });
		ASSERT_TRUE(movie);
		EXPECT_TRUE(errors.lines().empty());

		FlashFont* plain = movie->getFont(1);
		ASSERT_TRUE(plain);
		EXPECT_EQ(plain->getGlyphCount(), 2u);
		EXPECT_EQ(plain->getCoordinateType(), 0);
		// This font has no code table, and the lookup falls back to glyph 0.
		EXPECT_EQ(plain->lookupIndex('A'), 0u);
		EXPECT_EQ(plain->getAdvance(0), 0);
		const SubPath& second = plain->getShape(1)->getPaths().at(0).getSubPaths().at(0);
		EXPECT_EQ(second.fillStyle1, 1);
		EXPECT_EQ(second.segments.at(1).points[1], Vector2(200, 200));

		FlashFont* font = movie->getFont(2);
		ASSERT_TRUE(font);
		// Fonts are kept apart from characters, so the same id finds nothing here.
		EXPECT_FALSE(movie->getCharacter(2));
		// Tag 75 stores glyphs on a finer grid than tag 48, and the coordinate type is how users
		// of the font tell which scale applies.
		EXPECT_EQ(font->getCoordinateType(), version == 3 ? 1 : 0);
		EXPECT_EQ(font->getGlyphCount(), 2u);
		EXPECT_EQ(font->lookupIndex(0x263A), 1u);
		// An unknown code also gives 0, the index of 'A' in this font, so the result alone does
		// not tell whether the character exists.
		EXPECT_EQ(font->lookupIndex('B'), 0u);
		EXPECT_EQ(font->getAscent(), 900);
		EXPECT_EQ(font->getDescent(), 200);
		EXPECT_EQ(font->getLeading(), -10);
		EXPECT_EQ(font->getAdvance(1), 1024);
		// Index 2 is one past the last glyph: the advance is 0, and the bounds and shape below are
		// null.
		EXPECT_EQ(font->getAdvance(2), 0);
		ASSERT_TRUE(font->getBounds(1));
		EXPECT_EQ(*font->getBounds(1), (SwfRect{ 0, -800, 300, 50 }));
		EXPECT_FALSE(font->getBounds(2));
		EXPECT_FALSE(font->getShape(2));
		ASSERT_TRUE(font->lookupKerningRecord('A', 0x263A));
		EXPECT_EQ(font->lookupKerningRecord('A', 0x263A)->adjustment, -40);
		// Kerning pairs are ordered, so the reverse pair has no record.
		EXPECT_FALSE(font->lookupKerningRecord(0x263A, 'A'));
		EXPECT_EQ(font->getShape(1)->getPaths().at(0).getSubPaths().at(0).segments.at(1).points[1], Vector2(300, 300));
	}
}

TEST(DefinitionTagTest, DeviceFontAndFontsRefused)
{
	{
		// A font with an empty name, no glyphs and no layout. It is still registered under its id,
		// with a warning in place of a failure.
		SwfBits f;
		f.u16(5);
		f.u8(0);
		f.u8(0);
		f.u8(0);
		f.u16(0);
		f.u16(0);
		korvane::test::LogCapture warnings(log::warning);
		Ref<FlashMovie> movie = readTags({ tag(48, f.data()) });
		ASSERT_TRUE(movie);
		ASSERT_TRUE(movie->getFont(5));
		EXPECT_EQ(movie->getFont(5)->getGlyphCount(), 0u);
		EXPECT_EQ(warnings.lines(), std::vector<std::wstring>{ L"Device fonts not supported; must embed fonts if used in dynamic fields" });
	}
	{
		korvane::test::LogCapture errors;
		// The glyph count comes from the first offset, so an offset of 0 would describe a table
		// with no entries.
		EXPECT_FALSE(readTags({ tag(10, { 1, 0, 0, 0, 0 }) }));
		EXPECT_EQ(errors.lines().at(0), L"DefineFont failed; first glyph offset 0 leaves no offset table");
	}
	{
		korvane::test::LogCapture errors;
		// The bytes 0x02 0x10 are 0x1002 = 4098 in little-endian order, far beyond the 3 bytes
		// that follow the id.
		EXPECT_FALSE(readTags({ tag(10, { 1, 0, 2, 0x10, 0 }) }));
		EXPECT_EQ(errors.lines().at(0), L"DefineFont failed; glyph offset 4098 outside the tag");
	}
}

TEST(DefinitionTagTest, StaticTextGlyphsFollowTheRecords)
{
	for (int32_t version : { 1, 2 })
	{
		SwfBits t;
		t.u16(7);
		rect(t, 0, 1000, 0, 400);
		Matrix m;
		m.translateX = 20;
		matrix(t, m);
		// Bit widths for the glyph entries: 4 for each index and 10 for each advance. The `ub` and
		// `sb` calls below have to use the same widths.
		t.u8(4);
		t.u8(10);
		// Glyphs before any style record.
		t.ub(0, 1);
		t.ub(1, 7);
		t.ub(2, 4);
		t.sb(50, 10);
		t.align();
		// Style: font 3, colour, y 300, height 240.
		t.ub(1, 1);
		t.ub(0, 3);
		// The bits stand for font, colour, y offset and x offset. With the x offset absent, the
		// pen stays where the first glyph's advance left it, at 50.
		t.ub(0b1110, 4);
		t.u16(3);
		if (version == 2)
			rgba(t, { 1, 2, 3, 4 });
		else
			rgb(t, { 1, 2, 3 });
		t.s16(300);
		// The height is present because the font bit is set, and it comes after the offsets, not
		// next to the font id.
		t.u16(240);
		t.ub(0, 1);
		t.ub(3, 7);
		for (int32_t advance : { 100, 200, 300 })
		{
			t.ub(5, 4);
			t.sb(advance, 10);
		}
		t.align();
		t.u8(0);

		Ref<FlashMovie> movie = readTags({ tag(version == 1 ? 11 : 33, t.data()) });
		ASSERT_TRUE(movie);
		FlashText* text = checkedCast<FlashText>(movie->getCharacter(7));
		ASSERT_TRUE(text);
		EXPECT_EQ(text->getTextMatrix()[2], 20.0f);
		const AlignedArray<TextGlyph>& g = text->getGlyphs();
		ASSERT_EQ(g.size(), 4u);
		// Glyphs ahead of any style record are kept, with font 0, height 0 and opaque white.
		EXPECT_EQ(g[0].fontId, 0);
		EXPECT_EQ(g[0].height, 0);
		EXPECT_EQ(g[0].color, (SwfColor{ 255, 255, 255, 255 }));
		EXPECT_EQ(g[0].glyphIndex, 2u);
		const SwfColor color = version == 2 ? SwfColor{ 1, 2, 3, 4 } : SwfColor{ 1, 2, 3, 255 };
		// Each glyph is placed before its own advance is added: 50, 50 + 100 = 150, 150 + 200 =
		// 350. The final 300 moves no glyph.
		const int16_t xs[] = { 50, 150, 350 };
		for (uint32_t i = 1; i < 4; ++i)
		{
			EXPECT_EQ(g[i].fontId, 3);
			EXPECT_EQ(g[i].x, xs[i - 1]);
			EXPECT_EQ(g[i].y, 300);
			EXPECT_EQ(g[i].height, 240);
			EXPECT_EQ(g[i].color, color);
		}
	}
}

TEST(DefinitionTagTest, EditTextDefaultsAndFields)
{
	SwfBits plain;
	plain.u16(1);
	rect(plain, 0, 2000, 0, 300);
	// With both flag bytes 0, the variable name follows directly, and the reader has to supply
	// defaults for everything else.
	plain.u8(0);
	plain.u8(0);
	plain.string("var");

	SwfBits full;
	full.u16(2);
	rect(full, 0, 2000, 0, 300);
	// Initial text, word wrap, colour, maximum length and font in the first byte, layout and HTML
	// in the second. Each optional field below must match one of these bits, in the fixed order of
	// the format.
	full.u8(0x80 | 0x40 | 0x04 | 0x02 | 0x01);
	full.u8(0x20 | 0x02);
	full.u16(9);
	full.u16(360);
	rgba(full, { 10, 20, 30, 40 });
	// The maximum length has no check of its own, but skipping it wrongly would shift the
	// alignment and margins that are checked.
	full.u16(50);
	full.u8(2);
	full.u16(40);
	full.u16(60);
	full.u16(0);
	full.s16(0);
	full.string("name");
	full.string("<b>Hi</b>");

	Ref<FlashMovie> movie = readTags({ tag(37, plain.data()), tag(37, full.data()) });
	ASSERT_TRUE(movie);
	FlashEdit* a = checkedCast<FlashEdit>(movie->getCharacter(1));
	FlashEdit* b = checkedCast<FlashEdit>(movie->getCharacter(2));
	ASSERT_TRUE(a && b);
	EXPECT_EQ(a->getFontId(), 0);
	EXPECT_EQ(a->getFontHeight(), 10);
	EXPECT_EQ(a->getTextColor(), (SwfColor{ 255, 255, 255, 255 }));
	EXPECT_EQ(a->getInitialText(), L"");
	EXPECT_FALSE(a->wordWrap());
	EXPECT_EQ(b->getFontId(), 9);
	EXPECT_EQ(b->getFontHeight(), 360);
	EXPECT_EQ(b->getTextColor(), (SwfColor{ 10, 20, 30, 40 }));
	EXPECT_EQ(b->getAlign(), 2);
	EXPECT_EQ(b->getLeftMargin(), 40);
	EXPECT_EQ(b->getRightMargin(), 60);
	EXPECT_TRUE(b->wordWrap());
	EXPECT_TRUE(b->renderHtml());
	EXPECT_EQ(b->getInitialText(), L"<b>Hi</b>");
	EXPECT_EQ(b->getTextBounds(), (SwfRect{ 0, 0, 2000, 300 }));
}

TEST(DefinitionTagTest, ButtonsWithLayersAndConditionActions)
{
	for (uint8_t version : { 7, 8 })
	{
		SwfBits b;
		b.u16(20);
		b.u8(0);
		// The offset to the actions is 0 although two conditions follow the layers, and the reader
		// must still find them.
		b.u16(0);
		// Layer: reserved bits set to 1 in front of the state bits up and over.
		b.ub(0, 2);
		// These announce a blend mode and filters from SWF 8 on. In SWF 7 they are set as well,
		// but no such data follows, so the reader has to ignore them there.
		b.ub(version >= 8 ? 0b11 : 0b11, 2);
		// From the high bit down these are hit, down, over and up, so 0101 gives down and up.
		b.ub(0b0101, 4);
		b.u16(3);
		b.u16(1);
		Matrix m;
		m.translateX = 40;
		matrix(b, m);
		CxForm cx;
		cx.hasMult = true;
		cx.mult[3] = 128;
		cxform(b, cx, true);
		if (version >= 8)
		{
			b.u8(1);	// one blur filter
			b.u8(1);
			// A blur body is 9 bytes: two 4-byte amounts and one byte of passes. It has to be
			// consumed exactly to reach the blend mode.
			b.bytes(Bytes(9, 0));
			b.u8(3);	// blend mode
		}
		b.u8(0);	// end of layers
		const Bytes press = actions({ 0x07 });
		const Bytes over = actions({ 0x06, 0x06 });
		// The distance from this field to the next condition: 2 bytes for itself, 2 of condition
		// bits and the script, here 4 + 2 = 6.
		b.u16(uint32_t(4 + press.size()));
		b.u8(0x04);	// OverUpToOverDown: mask 32
		b.ub(13, 7);	// key 13
		b.ub(1, 1);	// OverDownToIdle: 256
		b.bytes(press);
		// Size 0 marks the last condition, whose script takes the rest of the tag.
		b.u16(0);
		b.u8(0x81);	// IdleToOverDown 1, IdleToOverUp 128
		b.u8(0);
		b.bytes(over);

		Ref<FlashMovie> movie = readTags({ tag(34, b.data()) }, version);
		ASSERT_TRUE(movie) << int(version);
		FlashButton* button = checkedCast<FlashButton>(movie->getCharacter(20));
		ASSERT_TRUE(button);
		ASSERT_EQ(button->getButtonLayers().size(), 1u);
		const FlashButton::ButtonLayer& layer = button->getButtonLayers()[0];
		EXPECT_EQ(layer.state, FlashButton::SmDown | FlashButton::SmUp);
		EXPECT_EQ(layer.characterId, 3);
		EXPECT_EQ(layer.placeDepth, 1);
		EXPECT_EQ(layer.placeMatrix[2], 40.0f);
		EXPECT_EQ(layer.cxTransform.alphaMul, 0.5f);
		ASSERT_EQ(button->getButtonConditions().size(), 2u);
		const FlashButton::ButtonCondition& first = button->getButtonConditions()[0];
		// The reader's masks run opposite to the bits of the first condition byte: 0x04 becomes
		// 32, 0x80 becomes 1 and 0x01 becomes 128. The low bit of the second byte becomes 256, and
		// the 7 bits above it hold the key.
		EXPECT_EQ(first.mask, 32 | 256);
		EXPECT_EQ(first.key, 13);
		EXPECT_EQ(Bytes(first.script->getCode(), first.script->getCode() + first.script->getSize()), press);
		EXPECT_EQ(button->getButtonConditions()[1].mask, 1 | 128);
		// Two action bytes and the end byte that `actions` appends.
		EXPECT_EQ(button->getButtonConditions()[1].script->getSize(), 3u);
	}
}

TEST(DefinitionTagTest, ButtonWithoutConditions)
{
	SwfBits b;
	b.u16(21);
	b.u8(0);
	b.u16(0);
	// Ends an empty layer list, and the tag stops here. Missing condition data means no
	// conditions, not a failed read.
	b.u8(0);
	Ref<FlashMovie> movie = readTags({ tag(34, b.data()) });
	ASSERT_TRUE(movie);
	FlashButton* button = checkedCast<FlashButton>(movie->getCharacter(21));
	ASSERT_TRUE(button);
	EXPECT_TRUE(button->getButtonLayers().empty());
	EXPECT_TRUE(button->getButtonConditions().empty());
}

TEST(DefinitionTagTest, SpriteFramesAndReplacement)
{
	// `frameCount` is what the sprite declares and `shows` is how many frames it really finishes,
	// so the two can differ. The label is copied with its terminating zero.
	auto sprite = [](uint16_t id, uint16_t frameCount, int32_t shows, const char* label) {
		SwfBits s;
		s.u16(id);
		s.u16(frameCount);
		s.bytes(tag(43, Bytes(label, label + std::strlen(label) + 1)));
		for (int32_t i = 0; i < shows; ++i)
			s.bytes(tag(1, {}));
		s.bytes(tag(0, {}));
		return tag(39, s.data());
	};
	// Sprite 5 is defined twice, and the later definition replaces the earlier one entirely.
	// Sprite 6 declares one frame but finishes none.
	Ref<FlashMovie> movie = readTags({ sprite(5, 3, 2, "first"), sprite(6, 1, 0, "none"), sprite(5, 1, 1, "second") });
	ASSERT_TRUE(movie);
	FlashSprite* five = checkedCast<FlashSprite>(movie->getCharacter(5));
	ASSERT_TRUE(five);
	EXPECT_EQ(five->getFrameCount(), 1u);
	EXPECT_EQ(five->getFrame(0)->getLabel(), L"second");
	FlashSprite* six = checkedCast<FlashSprite>(movie->getCharacter(6));
	ASSERT_TRUE(six);
	EXPECT_EQ(six->getFrameCount(), 1u);
	// The declared frame exists but is empty: a label read before the end tag is dropped when no
	// show-frame tag completes the frame.
	EXPECT_EQ(six->getFrame(0)->getLabel(), L"");
	// Show-frame tags inside sprites must not add frames to the main timeline.
	EXPECT_EQ(movie->getMovieClip()->getFrameCount(), 1u);
}

// Mended: a tag whose records need more than the reader's pool fails instead of writing past it.
TEST(DefinitionTagTest, StylesBeyondThePoolFailTheTag)
{
	SwfBits b;
	b.u16(1);
	rect(b, 0, 10, 0, 10);
	// A count byte of 0xFF means that a 16-bit count follows, here 65,535, while 64 fills are
	// written. The tag has to fail as a whole, with the reader's general error as its one line.
	b.u8(0xFF);
	b.u16(0xFFFF);
	for (int i = 0; i < 64; ++i)
		fillStyle(b, Fill::solid({}), 3);
	korvane::test::LogCapture errors;
	EXPECT_FALSE(readTags({ tag(32, b.data()) }));
	EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"Unable to read SWF; error when reading tag 32" });
}
