#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "AccRenderingSupport.h"
#include "Common/LogCapture.h"
#include "Flash/Acc/AccGlyph.h"
#include "Flash/Acc/AccGradientCache.h"
#include "Flash/Acc/AccShape.h"
#include "Flash/FlashEdit.h"
#include "Flash/FlashMovieRenderer.h"
#include "Flash/FlashShape.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

namespace
{

const Color Red{ 255, 0, 0, 255 };
const Color Green{ 0, 255, 0, 255 };
const Color Blue{ 0, 0, 255, 255 };
const Color White{ 255, 255, 255, 255 };

//! 16.16 scale of a gradient square (32768 units) to a side in twips, placed at a centre.
Matrix gradientOver(int32_t side, int32_t cx, int32_t cy)
{
	Matrix m;
	m.scaleX = m.scaleY = int32_t(int64_t(side) * 65536 / 32768);
	m.translateX = cx;
	m.translateY = cy;
	return m;
}

Matrix bitmapAt(int32_t twipsPerTexel, int32_t x, int32_t y)
{
	Matrix m;
	m.scaleX = m.scaleY = twipsPerTexel * 65536;
	m.translateX = x;
	m.translateY = y;
	return m;
}

//! DefineEditText of a font and initial text, not placed: read with the movie, drawn by nothing yet.
Bytes editText(uint16_t id, uint16_t fontId, const std::string& text)
{
	SwfBits b;
	b.u16(id);
	rect(b, 0, 1280, 0, 400);
	b.u8(0x80 | 0x01);
	b.u8(0);
	b.u16(fontId);
	b.u16(320);
	b.string("v");
	b.string(text);
	return tag(37, b.data());
}

/*! The probe movie on a grid of 16-pixel cells (320 twips). Top row: solid red, a linear
 * gradient red to blue, a radial gradient white to black, a clipped 2 × 2 bitmap of 8-pixel
 * texels (red, green / blue, white). Second row: a clipped and a repeating bitmap of red and
 * green columns of 4-pixel texels, a yellow cell masked to its left half, a red cell at half
 * alpha. Third row: the glyphs A (a square) and B (a ring) of a DefineFont3 font in green. An
 * edit text of the font is defined too, so that damage reaches its text.
 */
Movie probeMovie()
{
	CxForm half;
	half.hasMult = true;
	half.mult[3] = 128;
	return squareMovie({
		setBackgroundColor({ 0, 0, 128, 255 }),
		losslessBitmap(10, 2, 2, { Red, Green, Blue, White }),
		losslessBitmap(11, 2, 2, { Red, Green, Red, Green }),
		filledRectangleShape(1, 0, 0, 320, 320, Fill::solid(Red)),
		filledRectangleShape(2, 320, 0, 640, 320, Fill::gradient(0x10, gradientOver(320, 480, 160), { { 0, Red }, { 255, Blue } })),
		filledRectangleShape(3, 640, 0, 960, 320, Fill::gradient(0x12, gradientOver(320, 800, 160), { { 0, White }, { 255, { 0, 0, 0, 255 } } })),
		filledRectangleShape(4, 960, 0, 1280, 320, Fill::bitmap(0x41, 10, bitmapAt(160, 960, 0))),
		filledRectangleShape(5, 0, 320, 320, 640, Fill::bitmap(0x41, 11, bitmapAt(80, 0, 320))),
		filledRectangleShape(6, 320, 320, 640, 640, Fill::bitmap(0x40, 11, bitmapAt(80, 320, 320))),
		filledRectangleShape(7, 640, 320, 800, 640, Fill::solid(Blue)),
		filledRectangleShape(8, 640, 320, 960, 640, Fill::solid({ 255, 255, 0, 255 })),
		filledRectangleShape(9, 960, 320, 1280, 640, Fill::solid(Red)),
		font3(30),
		staticText(31, 30, { 0, 1 }, Green, 0, 960),
		place(1, 1), place(2, 2), place(3, 3), place(4, 4), place(5, 5), place(6, 6),
		place(7, 7, {}, nullptr, 8), place(8, 8), place(9, 9, {}, &half),
		place(10, 31),
		editText(32, 30, "AB caf\xC3\xA9"),
	});
}

//! The probes of the probe movie: pixel, expected colour, tolerance. Textures are filtered
//! linearly, so probes near texel edges allow for the neighbours' share.
struct Probe
{
	const char* what;
	int32_t x, y;
	Rgb color;
	int32_t tolerance;
};

const Probe Probes[] = {
	{ "solid", 8, 8, { 255, 0, 0 }, 2 },
	{ "linear, near the start", 18, 8, { 255 - 40, 0, 40 }, 8 },
	{ "linear, middle", 24, 8, { 119, 0, 136 }, 8 },
	{ "linear, near the end", 30, 8, { 24, 0, 231 }, 8 },
	{ "radial, centre", 40, 8, { 232, 232, 232 }, 12 },
	{ "radial, near an edge", 40, 14, { 47, 47, 47 }, 12 },
	{ "radial, corner", 33, 1, { 0, 0, 0 }, 8 },
	{ "bitmap, texel (0, 0)", 52, 4, { 255, 0, 0 }, 32 },
	{ "bitmap, texel (1, 0)", 60, 4, { 0, 255, 0 }, 32 },
	{ "bitmap, texel (0, 1)", 52, 12, { 0, 0, 255 }, 32 },
	{ "bitmap, texel (1, 1)", 60, 12, { 255, 255, 255 }, 32 },
	{ "clipped bitmap, inside", 1, 20, { 255, 0, 0 }, 40 },
	{ "clipped bitmap, past its edge", 9, 20, { 0, 255, 0 }, 40 },
	{ "clipped bitmap, far past its edge", 13, 28, { 0, 255, 0 }, 40 },
	{ "repeating bitmap, second copy, first column", 25, 20, { 255, 0, 0 }, 40 },
	{ "repeating bitmap, second copy, second column", 29, 28, { 0, 255, 0 }, 40 },
	{ "mask, inside", 35, 24, { 255, 255, 0 }, 2 },
	{ "mask, outside", 44, 24, Background, 2 },
	{ "half alpha", 56, 24, { 128, 0, 64 }, 3 },
	{ "glyph A", 8, 40, { 0, 255, 0 }, 10 },
	{ "glyph B, left of its hole", 21, 40, { 0, 255, 0 }, 40 },
	{ "glyph B, its hole", 28, 40, Background, 10 },
	{ "glyph B, right of its hole", 34, 40, { 0, 255, 0 }, 40 },
	{ "nothing", 8, 56, Background, 2 },
};

class AccDisplayRendererTest : public AccRenderingFixture
{
};

}

// Solid, linear and radial fills, bitmaps with their matrix, clipped and repeating, a mask, an
// alpha colour transform and static text: each probe shows the colour expected, on the screen
// and in a render target alike.
TEST_F(AccDisplayRendererTest, PixelProbesOnScreenAndInATexture)
{
	FlashMoviePlayer* player = play(probeMovie());
	ASSERT_TRUE(player);
	korvane::test::LogCapture warnings(log::warning);
	record(player);
	const std::vector<uint8_t> screen = drawScreen();
	ASSERT_EQ(screen.size(), size_t(ViewSize * ViewSize * 4));
	for (const Probe& probe : Probes)
		EXPECT_TRUE(near(screen, probe.x, probe.y, probe.color, probe.tolerance)) << probe.what;

	// The same frame into a texture gives the same pixels.
	const std::vector<uint8_t> texture = drawTexture();
	ASSERT_EQ(texture.size(), screen.size());
	int32_t differing = 0;
	for (int32_t y = 0; y < ViewSize; ++y)
	{
		for (int32_t x = 0; x < ViewSize; ++x)
		{
			if (!near(texture, x, y, pixelAt(screen, x, y), 2))
				++differing;
		}
	}
	EXPECT_EQ(differing, 0);
	EXPECT_TRUE(warnings.lines().empty());
}

// Edit text is laid out into glyphs of the movie's font and drawn through the same atlas.
TEST_F(AccDisplayRendererTest, EditTextDrawsThroughTheGlyphAtlas)
{
	Ref<FlashMovie> movie = readMovie(squareMovie({ setBackgroundColor({ 0, 0, 128, 255 }), font3(30) }));
	ASSERT_TRUE(movie);
	Ref<FlashEdit> edit = new FlashEdit(40, SwfRect{ 0, 0, 1280, 400 }, 30, 320, SwfColor{ 255, 0, 255, 255 }, L"", FlashEdit::AnLeft, 0, 0,
		false, false);
	Ref<FlashMovieRenderer> movieRenderer = new FlashMovieRenderer(renderer);
	renderer->build(0, false);
	renderer->begin(movie, SwfColor{ 0, 0, 128, 255 });
	// The first baseline lies 160 twips below the box's top: the glyphs stand on y = 960.
	movieRenderer->renderEditText(movie, edit, { L"AB" }, Matrix33(1, 0, 0, 0, 1, 800, 0, 0, 1), SwfCxTransform());
	renderer->end();
	const std::vector<uint8_t> screen = drawScreen();
	EXPECT_TRUE(near(screen, 8, 40, { 255, 0, 255 }, 10));
	EXPECT_TRUE(near(screen, 28, 40, Background, 10));
	EXPECT_TRUE(near(screen, 34, 40, { 255, 0, 255 }, 40));
	EXPECT_TRUE(near(screen, 8, 20, Background, 2));
	EXPECT_EQ(renderer->getStatistics().glyphsRendered, 2u);
}

// Drawing the same frame again builds no geometry, renders no glyph and makes no texture: the
// caches answer, and the pixels stay the same.
TEST_F(AccDisplayRendererTest, CachesAreReusedAcrossFrames)
{
	FlashMoviePlayer* player = play(probeMovie());
	ASSERT_TRUE(player);
	record(player);
	const std::vector<uint8_t> first = drawScreen();
	const AccDisplayRenderer::Statistics built = renderer->getStatistics();
	EXPECT_EQ(built.shapesBuilt, 9u + 2u);
	EXPECT_EQ(built.glyphsRendered, 2u);
	const uint32_t textures = renderer->getGradientCache()->getCreatedCount();
	EXPECT_EQ(textures, 4u) << "two gradients and two bitmaps";

	for (int32_t frame = 0; frame < 3; ++frame)
	{
		record(player);
		EXPECT_EQ(drawScreen(), first);
	}
	const AccDisplayRenderer::Statistics after = renderer->getStatistics();
	EXPECT_EQ(after.shapesBuilt, built.shapesBuilt);
	EXPECT_EQ(after.glyphsRendered, built.glyphsRendered);
	EXPECT_GE(after.shapeCacheHits, built.shapeCacheHits + 3 * (9 + 1 + 2));
	EXPECT_EQ(after.glyphSlotHits, built.glyphSlotHits + 3 * 2);
	EXPECT_EQ(renderer->getGradientCache()->getCreatedCount(), textures);
	EXPECT_EQ(after.shapesEvicted, 0u);
}

// Up to 63 shapes stay whatever their age; past that, shapes not drawn for 40 frames go.
TEST_F(AccDisplayRendererTest, ShapeCacheEvictsOnlyWhenFull)
{
	for (const uint32_t count : { 63u, 70u })
	{
		SCOPED_TRACE(count);
		renderer->destroy();
		ASSERT_TRUE(renderer->create(assets.resourceManager, m_renderSystem, float(ViewSize), float(ViewSize), 1, true));
		std::vector<Bytes> tags;
		for (uint32_t i = 0; i < count; ++i)
			tags.push_back(filledRectangleShape(uint16_t(100 + i), int32_t(i), 0, int32_t(i) + 100, 100, Fill::solid(Red)));
		Ref<FlashMovie> movie = readMovie(squareMovie(tags));
		ASSERT_TRUE(movie);
		const FlashShape* kept = checkedCast<FlashShape>(movie->getCharacter(100));
		auto frame = [&](uint32_t drawn) {
			renderer->build(0, false);
			renderer->begin(movie, SwfColor{});
			for (uint32_t i = 0; i < drawn; ++i)
				renderer->renderShape(movie, Matrix33::identity(), checkedCast<FlashShape>(movie->getCharacter(uint16_t(100 + i))),
					SwfCxTransform());
			renderer->end();
		};
		frame(count);
		EXPECT_EQ(renderer->getShapeCacheSize(), count);
		// Then only the first shape, for 39 frames: nobody is old enough yet.
		for (int32_t i = 0; i < 39; ++i)
			frame(1);
		EXPECT_EQ(renderer->getShapeCacheSize(), count);
		frame(1);
		if (count > AccDisplayRenderer::ShapeCacheKeep)
		{
			EXPECT_EQ(renderer->getShapeCacheSize(), 1u);
			EXPECT_EQ(renderer->getStatistics().shapesEvicted, count - 1);
		}
		else
		{
			for (int32_t i = 0; i < 100; ++i)
				frame(1);
			EXPECT_EQ(renderer->getShapeCacheSize(), count);
		}
		EXPECT_TRUE(renderer->findCachedShape(kept));
	}
}

// 64 atlas cells handed out in turn: the 65th glyph takes cell 0, and the glyph that held it is
// rendered again at its next use.
TEST_F(AccDisplayRendererTest, GlyphAtlasCellsAreHandedOutInTurn)
{
	std::vector<Bytes> tags;
	for (uint32_t i = 0; i < 65; ++i)
		tags.push_back(filledRectangleShape(uint16_t(100 + i), 0, 0, 100 + int32_t(i), 100, Fill::solid(Red)));
	Ref<FlashMovie> movie = readMovie(squareMovie(tags));
	ASSERT_TRUE(movie);
	auto glyph = [&movie](uint32_t i) { return checkedCast<FlashShape>(movie->getCharacter(uint16_t(100 + i))); };

	renderer->build(0, false);
	renderer->begin(movie, SwfColor{});
	for (uint32_t i = 0; i < 64; ++i)
		renderer->renderGlyph(movie, Matrix33::identity(), glyph(i), SwfColor{ 255, 255, 255, 255 }, SwfCxTransform());
	renderer->end();
	drawScreen();
	EXPECT_EQ(renderer->getStatistics().glyphsRendered, 64u);
	for (uint32_t i = 0; i < 64; ++i)
		EXPECT_EQ(renderer->findGlyphSlot(glyph(i)), int32_t(i));

	renderer->build(0, false);
	renderer->begin(movie, SwfColor{});
	renderer->renderGlyph(movie, Matrix33::identity(), glyph(64), SwfColor{ 255, 255, 255, 255 }, SwfCxTransform());
	renderer->renderGlyph(movie, Matrix33::identity(), glyph(5), SwfColor{ 255, 255, 255, 255 }, SwfCxTransform());
	renderer->end();
	EXPECT_EQ(renderer->findGlyphSlot(glyph(64)), 0);
	EXPECT_EQ(renderer->findGlyphSlot(glyph(0)), -1);
	EXPECT_EQ(renderer->getStatistics().glyphsRendered, 65u);
	EXPECT_EQ(renderer->getStatistics().glyphSlotHits, 1u);

	renderer->build(0, false);
	renderer->begin(movie, SwfColor{});
	renderer->renderGlyph(movie, Matrix33::identity(), glyph(0), SwfColor{ 255, 255, 255, 255 }, SwfCxTransform());
	renderer->end();
	EXPECT_EQ(renderer->findGlyphSlot(glyph(0)), 1);
	EXPECT_EQ(renderer->findGlyphSlot(glyph(1)), -1);
	EXPECT_EQ(renderer->getStatistics().glyphsRendered, 66u);
}

// A frame whose blocks pass the arena is recorded in part with one warning; the next frame that
// fits is recorded whole again, and both draw.
TEST_F(AccDisplayRendererTest, AFrameThatPassesTheArenaIsCutShort)
{
	Ref<FlashMovie> movie = readMovie(squareMovie({ filledRectangleShape(1, 0, 0, 320, 320, Fill::solid(Red)),
		filledRectangleShape(2, 0, 0, 320, 320, Fill::gradient(0x10, gradientOver(320, 160, 160), { { 0, Red }, { 255, Blue } })) }));
	ASSERT_TRUE(movie);
	const FlashShape* solid = checkedCast<FlashShape>(movie->getCharacter(1));
	const FlashShape* gradient = checkedCast<FlashShape>(movie->getCharacter(2));
	auto frame = [&](uint32_t shapes) {
		renderer->build(0, false);
		renderer->begin(movie, SwfColor{ 0, 0, 128, 255 });
		renderer->beginMask(true);
		renderer->renderShape(movie, Matrix33::identity(), solid, SwfCxTransform());
		renderer->endMask();
		for (uint32_t i = 0; i < shapes; ++i)
		{
			renderer->renderShape(movie, Matrix33::identity(), i % 2 ? gradient : solid, SwfCxTransform());
			renderer->renderGlyph(movie, Matrix33(0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 1), solid, SwfColor{ 0, 255, 0, 255 }, SwfCxTransform());
		}
		renderer->beginMask(false);
		renderer->renderShape(movie, Matrix33::identity(), solid, SwfCxTransform());
		renderer->endMask();
		renderer->end();
	};

	{
		korvane::test::LogCapture warnings(log::warning);
		frame(5000);
		ASSERT_EQ(warnings.lines().size(), 1u);
		EXPECT_NE(warnings.lines()[0].find(L"Movie frame drawn in part"), std::wstring::npos);
		EXPECT_EQ(renderer->getStatistics().framesCut, 1u);
		const std::vector<uint8_t> cut = drawScreen();
		EXPECT_TRUE(near(cut, 40, 40, Background, 2));
	}
	{
		korvane::test::LogCapture warnings(log::warning);
		frame(1);
		EXPECT_TRUE(warnings.lines().empty());
		EXPECT_EQ(renderer->getStatistics().framesCut, 1u);
		const std::vector<uint8_t> whole = drawScreen();
		EXPECT_TRUE(near(whole, 40, 40, Background, 2));
		EXPECT_TRUE(near(whole, 4, 4, { 0, 255, 0 }, 10)) << "the glyph drawn over the masked shape";
		EXPECT_TRUE(near(whole, 12, 12, { 255, 0, 0 }, 2)) << "the masked shape";
	}
}

// The view offset keeps a movie's proportions when asked; masks count in the stencil reference
// with 8-bit wrap-around; shapes of empty bounds are never drawn.
TEST_F(AccDisplayRendererTest, AspectMaskReferenceAndCulling)
{
	Ref<AccDisplayRenderer> wide = new AccDisplayRenderer();
	ASSERT_TRUE(wide->create(assets.resourceManager, m_renderSystem, 1280.0f, 720.0f, 2, false));
	Movie fourByThree = squareMovie({ filledRectangleShape(1, 0, 0, 100, 100, Fill::solid(Red)), filledRectangleShape(2, 0, 0, 0, 100, Fill::solid(Red)) });
	fourByThree.width = 8000;
	fourByThree.height = 6000;
	Ref<FlashMovie> movie = readMovie(fourByThree);
	ASSERT_TRUE(movie);

	wide->build(1, true);
	wide->begin(movie, SwfColor{});
	EXPECT_FLOAT_EQ(wide->getViewOffset().x, 0.125f);
	EXPECT_FLOAT_EQ(wide->getViewOffset().z, 0.75f);
	EXPECT_FLOAT_EQ(wide->getViewOffset().w, 1.0f);
	EXPECT_EQ(wide->getMaskReference(), 0);
	wide->beginMask(false);
	wide->endMask();
	EXPECT_EQ(wide->getMaskReference(), 255);
	wide->beginMask(true);
	wide->endMask();
	EXPECT_EQ(wide->getMaskReference(), 0);
	wide->end();

	// A frame without height keeps the offset it had.
	Movie flatFrame = fourByThree;
	flatFrame.height = 0;
	Ref<FlashMovie> flat = readMovie(flatFrame);
	ASSERT_TRUE(flat);
	wide->build(1, true);
	wide->begin(flat, SwfColor{});
	EXPECT_FLOAT_EQ(wide->getViewOffset().z, 1.0f);
	wide->end();

	wide->build(0, false);
	wide->begin(movie, SwfColor{});
	EXPECT_FLOAT_EQ(wide->getViewOffset().x, 0.0f);
	EXPECT_FLOAT_EQ(wide->getViewOffset().z, 1.0f);
	// A shape whose outline has no area builds no buffer and is never drawn.
	wide->renderShape(movie, Matrix33::identity(), checkedCast<FlashShape>(movie->getCharacter(2)), SwfCxTransform());
	const AccShape* emptyShape = wide->findCachedShape(checkedCast<FlashShape>(movie->getCharacter(2)));
	ASSERT_TRUE(emptyShape);
	EXPECT_FALSE(emptyShape->getVertexBuffer());
	EXPECT_TRUE(emptyShape->getBatches().empty());
	wide->end();
	EXPECT_FALSE(wide->getRenderContext(2));
	wide->destroy();
}

namespace
{

//! The shape of a DefineShape3 tag drawn by the callback, with the fills and lines given.
Bytes drawnShape(uint16_t id, const std::vector<Fill>& fills, const std::vector<Line>& lines, const std::function<void(ShapeRecords&)>& draw)
{
	SwfBits b;
	b.u16(id);
	rect(b, 0, 1280, 0, 1280);
	int32_t fillBits = 0, lineBits = 0;
	styles(b, fills, lines, 3, fillBits, lineBits);
	ShapeRecords records(b, fillBits, lineBits, 3);
	draw(records);
	records.end();
	return tag(32, b.data());
}

}

// Batches: solid fills share one, a gradient between them makes three, lines are quads of their
// width without caps; gradient and bitmap texture matrices map the shape as the fill says.
TEST_F(AccDisplayRendererTest, ShapeBatchesLinesAndTextureMatrices)
{
	Movie swf = squareMovie({
		losslessBitmap(10, 100, 50, std::vector<Color>(5000, Red)),
		drawnShape(1, { Fill::solid(Red), Fill::solid(Blue), Fill::gradient(0x10, Matrix{ 0x10000, 0x10000 }, { { 0, Red }, { 255, Blue } }) }, {},
			[](ShapeRecords& r) {
				// Three squares side by side: solid, gradient, solid.
				const int32_t fills[] = { 1, 3, 2 };
				for (int32_t i = 0; i < 3; ++i)
				{
					ShapeRecords::Change c;
					c.move = true;
					c.x = i * 100;
					c.fill0 = 0;
					c.fill1 = fills[i];
					r.change(c);
					r.line(100, 0);
					r.line(0, 100);
					r.line(-100, 0);
					r.line(0, -100);
				}
			}),
		drawnShape(2, {}, { Line{ 40, { 0, 255, 0, 255 } } }, [](ShapeRecords& r) {
			ShapeRecords::Change c;
			c.move = true;
			c.x = 100;
			c.y = 100;
			c.line = 1;
			r.change(c);
			r.line(200, 0);
			r.line(0, 0);
			r.line(0, 200);
		}),
		drawnShape(3, { Fill::bitmap(0x41, 10, Matrix{ 0x10000, 0x10000 }) }, {}, [](ShapeRecords& r) {
			ShapeRecords::Change c;
			c.move = true;
			c.fill1 = 1;
			r.change(c);
			r.line(100, 0);
			r.line(0, 50);
			r.line(-100, 0);
			r.line(0, -50);
		}),
	});
	Ref<FlashMovie> movie = readMovie(swf);
	ASSERT_TRUE(movie);
	renderer->build(0, false);
	renderer->begin(movie, SwfColor{});
	for (uint16_t id : { 1, 2, 3 })
		renderer->renderShape(movie, Matrix33::identity(), checkedCast<FlashShape>(movie->getCharacter(id)), SwfCxTransform());
	renderer->end();
	drawScreen();

	const AccShape* squares = renderer->findCachedShape(checkedCast<FlashShape>(movie->getCharacter(1)));
	ASSERT_TRUE(squares);
	ASSERT_EQ(squares->getBatches().size(), 3u);
	EXPECT_FALSE(squares->getBatches()[0].texture);
	EXPECT_TRUE(squares->getBatches()[1].texture);
	EXPECT_FALSE(squares->getBatches()[2].texture);
	// The gradient square (−16384, −16384)–(16384, 16384) maps onto the texture's unit square.
	const Matrix33& g = squares->getBatches()[1].textureMatrix;
	EXPECT_NEAR((g * Vector2(-16384, -16384)).x, 0.0f, 1e-5f);
	EXPECT_NEAR((g * Vector2(16384, 16384)).y, 1.0f, 1e-5f);
	EXPECT_EQ(squares->getBounds(), (SwfRect{ 0, 0, 300, 100 }));

	// Two lines of 200 twips at a right angle, 40 wide: a quad each of 200 × 40, without caps at the
	// ends and without a join at the corner; the zero-length edge between them draws nothing.
	const AccShape* line = renderer->findCachedShape(checkedCast<FlashShape>(movie->getCharacter(2)));
	ASSERT_TRUE(line);
	ASSERT_EQ(line->getBatches().size(), 1u);
	EXPECT_EQ(line->getBatches()[0].triangleCount, 4);
	EXPECT_EQ(line->getBounds(), (SwfRect{ 100, 80, 320, 300 }));

	// A bitmap of 100 × 50 with the identity matrix maps (100, 50) to (1, 1).
	const AccShape* bitmap = renderer->findCachedShape(checkedCast<FlashShape>(movie->getCharacter(3)));
	ASSERT_TRUE(bitmap);
	ASSERT_EQ(bitmap->getBatches().size(), 1u);
	const Vector2 corner = bitmap->getBatches()[0].textureMatrix * Vector2(100, 50);
	EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
	EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
	EXPECT_FALSE(bitmap->getBatches()[0].repeat);
}

// The probe movie (shapes, gradients, bitmaps, a font and its text) damaged 2,000 times: each
// copy that still reads is played and drawn; nothing crashes and the renderer keeps drawing.
TEST_F(AccDisplayRendererTest, DamagedMoviesReadPlayAndDraw)
{
	const Bytes source = file(probeMovie());
	std::mt19937 random(20261215u);
	int32_t drawn = 0;
	korvane::test::LogCapture errors(log::error);
	korvane::test::LogCapture warnings(log::warning);
	for (int32_t i = 0; i < 2000; ++i)
	{
		Bytes damaged = source;
		const int32_t changes = 1 + int32_t(random() % 4);
		for (int32_t c = 0; c < changes; ++c)
		{
			const size_t at = 8 + random() % (damaged.size() - 8);
			switch (random() % 3)
			{
			case 0: damaged[at] ^= uint8_t(1u << (random() % 8)); break;
			case 1: damaged[at] = uint8_t(random()); break;
			default: damaged[at] = (random() & 1) ? 0xFF : 0x00; break;
			}
		}
		Ref<FlashMovie> movie = readMovie(damaged);
		if (!movie)
			continue;
		Ref<FlashMoviePlayer> player = new FlashMoviePlayer(renderer);
		player->create(movie);
		player->progressFrame(1.0f / 30.0f);
		record(player);
		drawScreen();
		player->destroy();
		++drawn;
	}
	// Most damage leaves a movie that reads; the undamaged movie still draws as before.
	EXPECT_GT(drawn, 500);
	FlashMoviePlayer* player = play(probeMovie());
	ASSERT_TRUE(player);
	record(player);
	const std::vector<uint8_t> screen = drawScreen();
	for (const Probe& probe : Probes)
		EXPECT_TRUE(near(screen, probe.x, probe.y, probe.color, probe.tolerance)) << probe.what;
}

// A batch holds 300 glyph quads: a text of more glyphs with no shape or mask in between is drawn
// whole, each full batch drawn before the next glyph, without a warning.
TEST_F(AccDisplayRendererTest, GlyphsPastAFullBatchAreDrawnInTheNext)
{
	Ref<FlashMovie> movie = readMovie(squareMovie({ filledRectangleShape(1, 0, 0, 200, 200, Fill::solid(Red)) }));
	ASSERT_TRUE(movie);
	const FlashShape* glyph = checkedCast<FlashShape>(movie->getCharacter(1));
	korvane::test::LogCapture warnings(log::warning);
	renderer->build(0, false);
	renderer->begin(movie, SwfColor{ 0, 0, 128, 255 });
	for (int32_t i = 0; i < 320; ++i)
	{
		const float x = float((i % 20) * 60), y = float((i / 20) * 60);
		renderer->renderGlyph(movie, Matrix33(0.25f, 0, x, 0, 0.25f, y, 0, 0, 1), glyph, SwfColor{ 0, 255, 0, 255 }, SwfCxTransform());
	}
	EXPECT_EQ(renderer->getGlyphBatcher()->getGlyphCount(), 20);
	renderer->end();
	EXPECT_TRUE(warnings.lines().empty());
	const std::vector<uint8_t> screen = drawScreen();
	// Glyph 0 at the top left, glyph 299 (row 14, column 19), glyph 300 (row 15, column 0) and glyph 319 (row 15, column 19).
	EXPECT_TRUE(near(screen, 1, 1, { 0, 255, 0 }, 10));
	EXPECT_TRUE(near(screen, 57, 43, { 0, 255, 0 }, 10));
	EXPECT_TRUE(near(screen, 1, 46, { 0, 255, 0 }, 10));
	EXPECT_TRUE(near(screen, 57, 46, { 0, 255, 0 }, 10));
	EXPECT_TRUE(near(screen, 1, 49, Background, 2));
}

// More distinct glyphs than the atlas has cells: every glyph is drawn from its own cell, though
// cells are taken again within the frame.
TEST_F(AccDisplayRendererTest, AFrameOfMoreGlyphsThanCellsDrawsThemAll)
{
	std::vector<Bytes> tags;
	for (uint32_t i = 0; i < 100; ++i)
		tags.push_back(filledRectangleShape(uint16_t(100 + i), 0, 0, 200, 200, Fill::solid(Red)));
	Ref<FlashMovie> movie = readMovie(squareMovie(tags));
	ASSERT_TRUE(movie);
	korvane::test::LogCapture warnings(log::warning);
	renderer->build(0, false);
	renderer->begin(movie, SwfColor{ 0, 0, 128, 255 });
	for (int32_t i = 0; i < 200; ++i)
	{
		const FlashShape* glyph = checkedCast<FlashShape>(movie->getCharacter(uint16_t(100 + (i * 7) % 100)));
		const float x = float((i % 20) * 60), y = float((i / 20) * 60);
		renderer->renderGlyph(movie, Matrix33(0.25f, 0, x, 0, 0.25f, y, 0, 0, 1), glyph, SwfColor{ 0, 255, 0, 255 }, SwfCxTransform());
	}
	renderer->end();
	EXPECT_TRUE(warnings.lines().empty());
	EXPECT_EQ(renderer->getStatistics().framesCut, 0u);
	const std::vector<uint8_t> screen = drawScreen();
	for (int32_t i = 0; i < 200; ++i)
	{
		const int32_t x = (i % 20) * 3 + 1, y = (i / 20) * 3 + 1;
		EXPECT_TRUE(near(screen, x, y, { 0, 255, 0 }, 10)) << "glyph " << i;
	}
}

// A frame built again before it was drawn (a dropped frame) never wrote the glyph it gave a
// cell: the next recording writes it there, and it shows; once drawn, it is not written again.
TEST_F(AccDisplayRendererTest, GlyphsOfADroppedFrameGoIntoTheAtlasAgain)
{
	Ref<FlashMovie> movie = readMovie(squareMovie({ filledRectangleShape(1, 0, 0, 200, 200, Fill::solid(Red)),
		filledRectangleShape(2, 0, 0, 200, 200, Fill::solid(Red)) }));
	ASSERT_TRUE(movie);
	auto frame = [&](uint16_t glyph) {
		renderer->build(0, false);
		renderer->begin(movie, SwfColor{ 0, 0, 128, 255 });
		renderer->renderGlyph(movie, Matrix33(0.25f, 0, 0, 0, 0.25f, 0, 0, 0, 1), checkedCast<FlashShape>(movie->getCharacter(glyph)),
			SwfColor{ 0, 255, 0, 255 }, SwfCxTransform());
		renderer->end();
	};
	// A first frame drawn, so that the atlas holds what was drawn into it.
	frame(1);
	EXPECT_TRUE(near(drawScreen(), 1, 1, { 0, 255, 0 }, 10));
	EXPECT_EQ(renderer->getCellsWritten(), 1u);
	frame(2);
	frame(2);
	EXPECT_EQ(renderer->getStatistics().glyphsRendered, 2u);
	EXPECT_TRUE(near(drawScreen(), 1, 1, { 0, 255, 0 }, 10));
	EXPECT_EQ(renderer->getCellsWritten(), 2u);
	// Drawn, the frame's cells are kept: the glyph is not rendered into the atlas again.
	frame(2);
	EXPECT_EQ(renderer->getStatistics().glyphsRendered, 2u);
	EXPECT_TRUE(near(drawScreen(), 1, 1, { 0, 255, 0 }, 10));
	EXPECT_EQ(renderer->getCellsWritten(), 2u);
}

// A movie whose frames keep passing the arena says so once; another movie drawn by the same
// renderer says so once too.
TEST_F(AccDisplayRendererTest, ACutFrameIsReportedOncePerMovie)
{
	std::vector<Ref<FlashMovie>> movies;
	for (int32_t i = 0; i < 2; ++i)
	{
		movies.push_back(readMovie(squareMovie({ filledRectangleShape(1, 0, 0, 320, 320, Fill::solid(Red)) })));
		ASSERT_TRUE(movies.back());
	}
	auto frame = [&](const FlashMovie* movie) {
		const FlashShape* solid = checkedCast<FlashShape>(movie->getCharacter(1));
		renderer->build(0, false);
		renderer->begin(movie, SwfColor{ 0, 0, 128, 255 });
		for (uint32_t i = 0; i < 10000; ++i)
			renderer->renderShape(movie, Matrix33::identity(), solid, SwfCxTransform());
		renderer->end();
	};
	korvane::test::LogCapture warnings(log::warning);
	for (int32_t i = 0; i < 3; ++i)
	{
		frame(movies[0]);
		frame(movies[1]);
	}
	EXPECT_EQ(renderer->getStatistics().framesCut, 6u);
	ASSERT_EQ(warnings.lines().size(), 2u);
	EXPECT_EQ(warnings.lines()[0], warnings.lines()[1]);
	EXPECT_NE(warnings.lines()[0].find(L"Movie frame drawn in part"), std::wstring::npos);
}

/*! Movies played one after the other by one renderer, each gone before the next is read: each
 * says once that its frames were cut, also one that the heap put where an earlier one was (the
 * plain heap puts the later ones where the first was; a checking allocator may not).
 */
TEST_F(AccDisplayRendererTest, ACutFrameIsReportedForAMovieThatTakesAnEarlierOnesPlace)
{
	korvane::test::LogCapture warnings(log::warning);
	for (int32_t i = 0; i < 4; ++i)
	{
		Ref<FlashMovie> movie = readMovie(squareMovie({ filledRectangleShape(1, 0, 0, 320, 320, Fill::solid(Red)) }));
		ASSERT_TRUE(movie);
		const FlashShape* solid = checkedCast<FlashShape>(movie->getCharacter(1));
		for (int32_t frame = 0; frame < 2; ++frame)
		{
			renderer->build(0, false);
			renderer->begin(movie, SwfColor{ 0, 0, 128, 255 });
			for (uint32_t k = 0; k < 10000; ++k)
				renderer->renderShape(movie, Matrix33::identity(), solid, SwfCxTransform());
			renderer->end();
		}
		drawScreen();
	}
	EXPECT_EQ(renderer->getStatistics().framesCut, 8u);
	ASSERT_EQ(warnings.lines().size(), 4u);
	for (const std::wstring& line : warnings.lines())
		EXPECT_NE(line.find(L"Movie frame drawn in part"), std::wstring::npos) << line;
}
