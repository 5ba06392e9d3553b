/*
 * Checks how raw SWF records turn into the movie model's own objects: fill styles, shape paths,
 * placed glyphs, bitmaps and the movie's dictionaries. The tests build the records by hand, pass
 * them to a create method or feed a path directly, and then read the result back through getters.
 * Small helpers make the fill and shape records; what they leave out stays zero from value
 * initialisation. The tests share no state, so they can run in any order. Sizes are asserted
 * before elements are indexed, so a short result ends the test instead of reading past the end.
 */
#include <gtest/gtest.h>

#include "Drawing/Image.h"
#include "Flash/FlashBitmap.h"
#include "Flash/FlashFillStyle.h"
#include "Flash/FlashFrame.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashShape.h"
#include "Flash/FlashSprite.h"
#include "Flash/FlashText.h"

using namespace korvane;
using namespace korvane::flash;

namespace
{

// The returned fill only points at the caller's records, so the vector must outlive its use and
// must not be resized meanwhile. The count is narrowed to 8 bits: 256 stops would become 0.
SwfFillStyle gradientFill(uint8_t type, std::vector<SwfGradientRecord>& records)
{
	SwfFillStyle fill{};
	fill.type = type;
	fill.gradient.count = uint8_t(records.size());
	fill.gradient.records = records.data();
	fill.gradientMatrix = Matrix33(2, 0, 5, 0, 2, 6, 0, 0, 1);
	return fill;
}

// The deltas are relative to the point the previous record reached, not coordinates of the shape.
SwfShapeRecord edge(int32_t dx, int32_t dy)
{
	SwfShapeRecord r{};
	r.isEdge = true;
	r.edge = SwfEdgeRecord{ true, true, false, dx, dy, 0, 0 };
	return r;
}

// A fill0 of 0 leaves hasFillStyle0 unset, so it means "no fill given in this record" rather than
// an explicit switch to style 0. The move deltas are stored even when move is false; only the flag
// tells them apart.
SwfShapeRecord change(bool move, int32_t x, int32_t y, uint32_t fill0)
{
	SwfShapeRecord r{};
	r.isEdge = false;
	r.styleChange = SwfStyleChangeRecord{};
	r.styleChange.hasMoveTo = move;
	r.styleChange.moveDeltaX = x;
	r.styleChange.moveDeltaY = y;
	r.styleChange.hasFillStyle0 = fill0 != 0;
	r.styleChange.fillStyle0 = fill0;
	return r;
}

}

TEST(MovieModelTest, FillStyleConversion)
{
	// A solid fill has no stops of its own; its colour is expected as a single record at ratio 0,
	// so a reader of the colour records needs no separate case for it.
	SwfFillStyle solid{};
	solid.type = 0x00;
	solid.color = { 10, 20, 30, 255 };
	FlashFillStyle a;
	ASSERT_TRUE(a.create(solid));
	ASSERT_EQ(a.getColorRecords().size(), 1u);
	EXPECT_EQ(a.getColorRecords()[0].ratio, 0.0f);
	EXPECT_EQ(a.getColorRecords()[0].color, (SwfColor{ 10, 20, 30, 255 }));
	EXPECT_EQ(a.getGradientType(), FlashFillStyle::GtNone);
	EXPECT_EQ(a.getFillBitmap(), 0);

	// The stops are deliberately out of order: conversion keeps the order given and does not sort
	// by ratio. Byte ratios are scaled by 1/255, so 255 becomes 1, 0 stays 0 and 128 becomes 128 /
	// 255 = 0.5019608.
	std::vector<SwfGradientRecord> stops{ { 255, { 1, 0, 0, 255 } }, { 0, { 2, 0, 0, 255 } }, { 128, { 3, 0, 0, 255 } } };
	FlashFillStyle linear;
	ASSERT_TRUE(linear.create(gradientFill(0x10, stops)));
	EXPECT_EQ(linear.getGradientType(), FlashFillStyle::GtLinear);
	ASSERT_EQ(linear.getColorRecords().size(), 3u);
	EXPECT_EQ(linear.getColorRecords()[0].ratio, 1.0f);
	EXPECT_EQ(linear.getColorRecords()[1].ratio, 0.0f);
	EXPECT_FLOAT_EQ(linear.getColorRecords()[2].ratio, 0.5019608f);
	EXPECT_EQ(linear.getColorRecords()[2].color.red, 3);

	FlashFillStyle radial;
	ASSERT_TRUE(radial.create(gradientFill(0x12, stops)));
	EXPECT_EQ(radial.getGradientType(), FlashFillStyle::GtRadial);
	EXPECT_EQ(radial.getGradientMatrix(), Matrix33(2, 0, 5, 0, 2, 6, 0, 0, 1));

	// Type 0x13 still converts successfully, but its stops are dropped: the result is one opaque
	// white record and no gradient type.
	FlashFillStyle focal;
	ASSERT_TRUE(focal.create(gradientFill(0x13, stops)));
	EXPECT_EQ(focal.getGradientType(), FlashFillStyle::GtNone);
	ASSERT_EQ(focal.getColorRecords().size(), 1u);
	EXPECT_EQ(focal.getColorRecords()[0].color, (SwfColor{ 255, 255, 255, 255 }));

	// A bitmap fill carries the id and the matrix over unscaled, 20 staying 20, and also gets one
	// opaque white record, so the colour records are not empty here either.
	SwfFillStyle clipped{};
	clipped.type = 0x41;
	clipped.bitmapId = 7;
	clipped.bitmapMatrix = Matrix33(20, 0, 0, 0, 20, 0, 0, 0, 1);
	FlashFillStyle bitmap;
	ASSERT_TRUE(bitmap.create(clipped));
	EXPECT_EQ(bitmap.getFillBitmap(), 7);
	EXPECT_EQ(bitmap.getFillBitmapMatrix()[0], 20.0f);
	ASSERT_EQ(bitmap.getColorRecords().size(), 1u);
	EXPECT_EQ(bitmap.getColorRecords()[0].color, (SwfColor{ 255, 255, 255, 255 }));
}

TEST(MovieModelTest, ShapePathsFromRecords)
{
	SwfStyles styles{};
	std::vector<SwfFillStyle> fills(1);
	fills[0].type = 0;
	styles.fillStyleCount = 1;
	styles.fillStyles = fills.data();

	// A rectangle after one move and fill, with a second style change right after the first.
	std::vector<SwfShapeRecord> records{ change(true, 0, 0, 0), change(false, 0, 0, 1), edge(100, 0), edge(0, 50), edge(-100, 0), edge(0, -50) };
	// The second style change arrives before any edge, so it must set the fill of the sub-path
	// about to start and not leave an empty one behind.
	FlashShape shape(3);
	ASSERT_TRUE(shape.create(SwfRect{ 0, 0, 100, 50 }, styles, records.data(), uint32_t(records.size())));
	ASSERT_EQ(shape.getPaths().size(), 1u);
	const std::vector<SubPath>& subPaths = shape.getPaths()[0].getSubPaths();
	ASSERT_EQ(subPaths.size(), 1u);
	EXPECT_EQ(subPaths[0].fillStyle0, 1);
	EXPECT_EQ(subPaths[0].fillStyle1, 0);
	EXPECT_EQ(subPaths[0].lineStyle, 0);
	ASSERT_EQ(subPaths[0].segments.size(), 4u);
	// Segment points are absolute: the deltas lead from (0, 0) through (100, 0), (100, 50) and (0,
	// 50), and the fourth edge returns to the start.
	EXPECT_EQ(subPaths[0].segments[3].points[1], Vector2(0, 0));
	EXPECT_EQ(subPaths[0].segments[1].points, (std::vector<Vector2>{ { 100, 0 }, { 100, 50 } }));

	// No style change at all: one sub-path without styles.
	std::vector<SwfShapeRecord> bare{ edge(5, 5) };
	FlashShape plain(4);
	ASSERT_TRUE(plain.create(SwfRect{}, SwfStyles{}, bare.data(), 1));
	ASSERT_EQ(plain.getPaths().size(), 1u);
	ASSERT_EQ(plain.getPaths()[0].getSubPaths().size(), 1u);
	EXPECT_EQ(plain.getPaths()[0].getSubPaths()[0].fillStyle0, 0);
}

TEST(MovieModelTest, PathSegments)
{
	Path path;
	path.moveTo(100, 0);
	// Both quadratic offsets count from the current point (100, 0): the control lands on (150, 50)
	// and the end on (200, 0), not on (250, 50) as it would if measured from the control. The line
	// then runs from (200, 0) to (190, 20).
	path.quadraticTo(50, 50, 100, 0);
	path.lineTo(-10, 20);
	path.end(1, 2, 3);
	// No segment was added since the previous end, so this one adds no sub-path, and styles 4, 5,
	// 6 appear nowhere.
	path.end(4, 5, 6);
	ASSERT_EQ(path.getSubPaths().size(), 1u);
	const SubPath& sub = path.getSubPaths()[0];
	EXPECT_EQ(sub.fillStyle0, 1);
	EXPECT_EQ(sub.lineStyle, 3);
	EXPECT_EQ(sub.segments[0].points, (std::vector<Vector2>{ { 100, 0 }, { 150, 50 }, { 200, 0 } }));
	EXPECT_EQ(sub.segments[1].points, (std::vector<Vector2>{ { 200, 0 }, { 190, 20 } }));
	path.reset();
	EXPECT_TRUE(path.getSubPaths().empty());
}

TEST(MovieModelTest, TextGlyphPositions)
{
	// The second number of an entry is the advance, applied after its own glyph: starting at 50,
	// the glyphs sit at 50, 150 and 350, and the next one starts at 650.
	std::vector<SwfGlyphEntry> first{ { 1, 100 }, { 2, 200 }, { 3, 300 } };
	std::vector<SwfGlyphEntry> wrap{ { 4, 32000 }, { 5, 1000 } };
	SwfTextRecord style{};
	style.isStyle = true;
	style.style.hasXOffset = true;
	style.style.xOffset = 50;
	SwfTextRecord glyphs{};
	glyphs.glyph = { 3, first.data() };
	SwfTextRecord fontOnly{};
	fontOnly.isStyle = true;
	fontOnly.style.hasFont = true;
	fontOnly.style.fontId = 2;
	fontOnly.style.textHeight = 400;
	SwfTextRecord more{};
	more.glyph = { 2, wrap.data() };

	FlashText text(1, SwfRect{}, Matrix33());
	ASSERT_TRUE(text.create({ &style, &glyphs, &fontOnly, &more }));
	const AlignedArray<TextGlyph>& g = text.getGlyphs();
	ASSERT_EQ(g.size(), 5u);
	EXPECT_EQ(g[0].x, 50);
	EXPECT_EQ(g[1].x, 150);
	EXPECT_EQ(g[2].x, 350);
	// The font change keeps the x reached; x is 16-bit and wraps.
	EXPECT_EQ(g[3].x, 650);
	EXPECT_EQ(g[3].fontId, 2);
	EXPECT_EQ(g[3].height, 400);
	EXPECT_EQ(g[4].x, int16_t(650 + 32000 - 65536));
}

TEST(MovieModelTest, BitmapCreateAndFromImage)
{
	FlashBitmap bitmap;
	ASSERT_TRUE(bitmap.create(3, 2));
	EXPECT_EQ(bitmap.getWidth(), 3);
	EXPECT_EQ(bitmap.getHeight(), 2);
	EXPECT_EQ(bitmap.getImageWidth(), 3);
	EXPECT_EQ(bitmap.getImageHeight(), 2);
	EXPECT_TRUE(bitmap.getBits());

	// A 24-bit image has no alpha, so each pixel must come out with alpha 255.
	Ref<drawing::Image> rgb = new drawing::Image(drawing::PixelFormat::getRgb24(), 2, 1);
	const uint8_t rgbPixels[] = { 1, 2, 3, 4, 5, 6 };
	std::copy(std::begin(rgbPixels), std::end(rgbPixels), rgb->getData());
	FlashBitmap fromRgb;
	ASSERT_TRUE(fromRgb.createFromImage(rgb));
	EXPECT_EQ(fromRgb.getBits()[0], (SwfColor{ 1, 2, 3, 255 }));
	EXPECT_EQ(fromRgb.getBits()[1], (SwfColor{ 4, 5, 6, 255 }));

	// With 32 bits the alpha is taken from the image, and the colour is not multiplied by it: 9,
	// 8, 7 survive an alpha of 6.
	Ref<drawing::Image> rgba = new drawing::Image(drawing::PixelFormat::getRgba32(), 1, 1);
	const uint8_t rgbaPixel[] = { 9, 8, 7, 6 };
	std::copy(std::begin(rgbaPixel), std::end(rgbaPixel), rgba->getData());
	FlashBitmap fromRgba;
	ASSERT_TRUE(fromRgba.createFromImage(rgba));
	EXPECT_EQ(fromRgba.getBits()[0], (SwfColor{ 9, 8, 7, 6 }));
}

TEST(MovieModelTest, MovieDictionariesAndFrames)
{
	Ref<FlashSprite> root = new FlashSprite(0, 24);
	Ref<FlashMovie> movie = new FlashMovie(SwfRect{ 0, 0, 100, 100 }, root);
	EXPECT_FALSE(movie->getCharacter(1));
	EXPECT_FALSE(movie->getFont(1));
	EXPECT_FALSE(movie->getBitmap(1));

	// Both sprites carry id 1, so only comparing pointers shows that the later definition replaced
	// the earlier one.
	Ref<FlashSprite> first = new FlashSprite(1, 0);
	Ref<FlashSprite> second = new FlashSprite(1, 0);
	movie->defineCharacter(1, first);
	movie->defineCharacter(1, second);
	EXPECT_EQ(movie->getCharacter(1), second.ptr());

	movie->setExport(L"Zed", 1);
	movie->setExport(L"Able", 1);
	std::wstring name;
	ASSERT_TRUE(movie->getExportName(1, name));
	EXPECT_EQ(name, L"Able");

	// Frames 0 and 2 differ only in case, so finding "INTRO" at 0 shows that case is ignored and
	// the first match wins. An empty label is matched like any other, at frame 1, and a missing
	// one gives -1.
	for (const wchar_t* label : { L"intro", L"", L"Intro" })
	{
		Ref<FlashFrame> frame = new FlashFrame();
		frame->setLabel(label);
		root->addFrame(frame);
	}
	EXPECT_EQ(root->findFrame(L"INTRO"), 0);
	EXPECT_EQ(root->findFrame(L""), 1);
	EXPECT_EQ(root->findFrame(L"outro"), -1);

	// A new frame reports white although it sets no background; hasBackgroundColorChange is what
	// distinguishes this default from a white that was set.
	FlashFrame frame;
	EXPECT_EQ(frame.getBackgroundColor(), (SwfColor{ 255, 255, 255, 255 }));
	EXPECT_FALSE(frame.hasBackgroundColorChange());
}
