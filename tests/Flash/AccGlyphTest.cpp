#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include "AccRenderingSupport.h"
#include "CaseName.h"
#include "Common/LogCapture.h"
#include "Flash/Acc/AccGlyph.h"
#include "Flash/FlashShape.h"

// Glyph batches drawn on the device: every batch a frame records keeps its own vertices until the
// frame is drawn, and an atlas cell keeps its glyph until the batch that samples it is drawn.

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

namespace
{

const Color Red{ 255, 0, 0, 255 };
constexpr int32_t GridPlaces = 100;
const Rgb Green{ 0, 255, 0 };

class AccGlyphTest : public AccRenderingFixture
{
protected:
	//! Draws a frame of a renderer into the view and reads the back buffer.
	std::vector<uint8_t> drawFrame(AccDisplayRenderer* frameRenderer, int32_t frameIndex)
	{
		EXPECT_TRUE(m_view->begin());
		frameRenderer->render(m_view, frameIndex);
		m_view->clear(render::ClearStencil, nullptr, 1.0f, 0);
		m_view->end();
		std::vector<uint8_t> pixels = readBackBuffer();
		m_view->present();
		return pixels;
	}

	/*! Every grid place shows the last glyph of the run drawn there, from its own cell: green on its
	 * left, and on its right green for a square, the background for a half.
	 */
	static ::testing::AssertionResult showsRun(const std::vector<uint8_t>& screen, const std::vector<int32_t>& run)
	{
		for (int32_t i = int32_t(run.size()) - std::min<int32_t>(GridPlaces, int32_t(run.size())); i < int32_t(run.size()); ++i)
		{
			const int32_t place = i % GridPlaces;
			const int32_t x = (place % 10) * 6, y = (place / 10) * 6 + 2;
			if (::testing::AssertionResult left = near(screen, x + 1, y, Green, 10); !left)
				return left << " (glyph " << i << ", shape " << run[size_t(i)] << ", left)";
			if (::testing::AssertionResult right = near(screen, x + 4, y, run[size_t(i)] % 2 ? Background : Green, 10); !right)
				return right << " (glyph " << i << ", shape " << run[size_t(i)] << ", right)";
		}
		return ::testing::AssertionSuccess();
	}
};

//! Glyph i of a grid of six columns, 8 pixels apart: a square of 5 pixels at (8 col + 1, 8 row + 1).
Matrix33 gridCell(int32_t i)
{
	return Matrix33(0.5f, 0, float((i % 6) * 160 + 20), 0, 0.5f, float((i / 6) * 160 + 20), 0, 0, 1);
}

//! The centre pixel of grid glyph i.
std::pair<int32_t, int32_t> gridProbe(int32_t i)
{
	return { (i % 6) * 8 + 3, (i / 6) * 8 + 3 };
}

/*! Records glyphs of the grid, each followed by a shape in the bottom right corner, so that each
 * glyph is a batch of its own.
 */
void recordBatches(AccDisplayRenderer* frameRenderer, const FlashMovie* movie, int32_t frameIndex, int32_t count, SwfColor color)
{
	const FlashShape* glyph = checkedCast<FlashShape>(movie->getCharacter(1));
	const FlashShape* corner = checkedCast<FlashShape>(movie->getCharacter(2));
	frameRenderer->build(frameIndex, false);
	frameRenderer->begin(movie, SwfColor{ 0, 0, 128, 255 });
	for (int32_t i = 0; i < count; ++i)
	{
		frameRenderer->renderGlyph(movie, gridCell(i), glyph, color, SwfCxTransform());
		frameRenderer->renderShape(movie, Matrix33::identity(), corner, SwfCxTransform());
	}
	frameRenderer->end();
}

Ref<FlashMovie> batchMovie()
{
	return readMovie(squareMovie({ filledRectangleShape(1, 0, 0, 200, 200, Fill::solid(Red)),
		filledRectangleShape(2, 1220, 1220, 1280, 1280, Fill::solid(Red)) }));
}

}

// A frame of 30 glyph batches draws all 30 glyphs: no batch takes the vertices of an earlier one.
TEST_F(AccGlyphTest, EveryBatchOfAFrameDrawsItsOwnGlyphs)
{
	Ref<FlashMovie> movie = batchMovie();
	ASSERT_TRUE(movie);
	for (int32_t count : { 24, 25, 26, 30 })
	{
		recordBatches(renderer, movie, 0, count, SwfColor{ 0, 255, 0, 255 });
		const std::vector<uint8_t> screen = drawScreen();
		for (int32_t i = 0; i < 30; ++i)
		{
			const auto [x, y] = gridProbe(i);
			const Rgb expected = i < count ? Rgb{ 0, 255, 0 } : Background;
			EXPECT_TRUE(near(screen, x, y, expected, 10)) << count << " batches, glyph " << i;
		}
	}
	// A frame of 30 batches of one glyph fits in one buffer: none was added for it.
	EXPECT_EQ(renderer->getGlyphBatcher()->getBufferCount(), 1u);
}

// Three frames in flight recorded before any is drawn keep their glyphs apart: each frame shows
// its own colour in each of its batches, and a frame recorded anew uses its buffers again.
TEST_F(AccGlyphTest, FramesInFlightKeepTheirOwnBatches)
{
	Ref<FlashMovie> movie = batchMovie();
	ASSERT_TRUE(movie);
	Ref<AccDisplayRenderer> flight = new AccDisplayRenderer();
	ASSERT_TRUE(flight->create(assets.resourceManager, m_renderSystem, float(ViewSize), float(ViewSize), 3, true));
	const SwfColor colors[3] = { { 0, 255, 0, 255 }, { 255, 255, 0, 255 }, { 0, 255, 255, 255 } };
	for (int32_t round = 0; round < 2; ++round)
	{
		for (int32_t frame = 0; frame < 3; ++frame)
			recordBatches(flight, movie, frame, 12, colors[(frame + round) % 3]);
		for (int32_t frame = 0; frame < 3; ++frame)
		{
			const std::vector<uint8_t> screen = drawFrame(flight, frame);
			const SwfColor& c = colors[(frame + round) % 3];
			for (int32_t i = 0; i < 12; ++i)
			{
				const auto [x, y] = gridProbe(i);
				EXPECT_TRUE(near(screen, x, y, Rgb{ c.red, c.green, c.blue }, 10)) << "round " << round << ", frame " << frame << ", glyph " << i;
			}
		}
	}
	EXPECT_EQ(flight->getGlyphBatcher()->getBufferCount(), 3u);
	flight->destroy();
}

// A frame of more batches than one buffer holds gets another buffer and still draws every glyph;
// the batcher keeps that buffer for the next frame instead of making one again.
TEST_F(AccGlyphTest, AFrameOfManyBatchesGetsMoreRoom)
{
	Ref<FlashMovie> movie = batchMovie();
	ASSERT_TRUE(movie);
	const FlashShape* glyph = checkedCast<FlashShape>(movie->getCharacter(1));
	const FlashShape* corner = checkedCast<FlashShape>(movie->getCharacter(2));
	for (int32_t pass = 0; pass < 2; ++pass)
	{
		renderer->build(0, false);
		renderer->begin(movie, SwfColor{ 0, 0, 128, 255 });
		// Nine batches of 290 glyphs stacked on glyph 0's place, then one glyph in each other grid place.
		for (int32_t batch = 0; batch < 9; ++batch)
		{
			for (int32_t k = 0; k < 290; ++k)
				renderer->renderGlyph(movie, gridCell(0), glyph, SwfColor{ 0, 255, 0, 255 }, SwfCxTransform());
			renderer->renderShape(movie, Matrix33::identity(), corner, SwfCxTransform());
		}
		for (int32_t i = 1; i < 30; ++i)
		{
			renderer->renderGlyph(movie, gridCell(i), glyph, SwfColor{ 0, 255, 0, 255 }, SwfCxTransform());
			renderer->renderShape(movie, Matrix33::identity(), corner, SwfCxTransform());
		}
		renderer->end();
		EXPECT_EQ(renderer->getStatistics().framesCut, 0u);
		const std::vector<uint8_t> screen = drawScreen();
		for (int32_t i = 0; i < 30; ++i)
		{
			const auto [x, y] = gridProbe(i);
			EXPECT_TRUE(near(screen, x, y, { 0, 255, 0 }, 10)) << "pass " << pass << ", glyph " << i;
		}
		EXPECT_EQ(renderer->getGlyphBatcher()->getBufferCount(), 2u);
	}
}

// 70 distinct glyphs in one batch: glyph 64 takes cell 0 only after the batch that samples cell 0
// for glyph 0 is drawn, so glyph 0 shows its own shape (a square), not glyph 64's (a thin bar).
TEST_F(AccGlyphTest, ACellKeepsItsGlyphUntilTheBatchThatSamplesItIsDrawn)
{
	std::vector<Bytes> tags;
	for (int32_t i = 0; i < 70; ++i)
		tags.push_back(filledRectangleShape(uint16_t(100 + i), 0, 0, 200, i == 64 ? 20 : 200, Fill::solid(Red)));
	Ref<FlashMovie> movie = readMovie(squareMovie(tags));
	ASSERT_TRUE(movie);
	auto glyph = [&movie](int32_t i) { return checkedCast<FlashShape>(movie->getCharacter(uint16_t(100 + i))); };
	// Nine columns 7 pixels apart, each glyph 5 pixels square; glyph 64 a bar of 5 by 0.5 pixels.
	auto at = [](int32_t i) { return Matrix33(0.5f, 0, float((i % 9) * 140), 0, 0.5f, float((i / 9) * 140), 0, 0, 1); };

	for (int32_t pass = 0; pass < 2; ++pass)
	{
		renderer->build(0, false);
		renderer->begin(movie, SwfColor{ 0, 0, 128, 255 });
		for (int32_t i = 0; i < 70; ++i)
			renderer->renderGlyph(movie, at(i), glyph(i), SwfColor{ 0, 255, 0, 255 }, SwfCxTransform());
		renderer->end();
		const std::vector<uint8_t> screen = drawScreen();
		// Glyph 0 at pixels 0 to 5: its lower half is part of the square, not of a bar.
		EXPECT_TRUE(near(screen, 2, 3, { 0, 255, 0 }, 10)) << "glyph 0, pass " << pass;
		EXPECT_TRUE(near(screen, 2, 1, { 0, 255, 0 }, 10)) << "glyph 0, pass " << pass;
		// Glyph 63 (column 0, row 7) and glyph 69 (column 6, row 7) whole; glyph 64 (column 1, row 7) only its bar.
		EXPECT_TRUE(near(screen, 2, 52, { 0, 255, 0 }, 10)) << "glyph 63, pass " << pass;
		EXPECT_TRUE(near(screen, 44, 52, { 0, 255, 0 }, 10)) << "glyph 69, pass " << pass;
		EXPECT_TRUE(near(screen, 9, 52, Background, 10)) << "below glyph 64's bar, pass " << pass;
	}
	EXPECT_EQ(renderer->getStatistics().glyphsRendered, 140u);
}

namespace
{

/*! A movie of glyph shapes with ids 100 on: even ones a square of 200 twips, odd ones its left
 * half, so that a glyph drawn from another's cell shows.
 */
Ref<FlashMovie> glyphSetMovie(int32_t count)
{
	std::vector<Bytes> tags;
	for (int32_t i = 0; i < count; ++i)
		tags.push_back(filledRectangleShape(uint16_t(100 + i), 0, 0, i % 2 ? 100 : 200, 200, Fill::solid(Red)));
	return readMovie(squareMovie(tags));
}

//! Place i of a 10 × 10 grid, 6 pixels apart: the glyph covers 5 pixels square.
Matrix33 gridPlace(int32_t i)
{
	return Matrix33(0.5f, 0, float((i % 10) * 120), 0, 0.5f, float((i / 10) * 120), 0, 0, 1);
}

/*! Records a run of glyphs of glyphSetMovie, glyph i at grid place i mod 100: the last 100 in
 * green (they are the ones that show), those before in the background colour.
 */
void recordRun(AccDisplayRenderer* frameRenderer, const FlashMovie* movie, int32_t frameIndex, const std::vector<int32_t>& run)
{
	frameRenderer->build(frameIndex, false);
	frameRenderer->begin(movie, SwfColor{ 0, 0, 128, 255 });
	const int32_t shown = int32_t(run.size()) - GridPlaces;
	for (int32_t i = 0; i < int32_t(run.size()); ++i)
	{
		const SwfColor color = i >= shown ? SwfColor{ 0, 255, 0, 255 } : SwfColor{ 0, 0, 128, 255 };
		frameRenderer->renderGlyph(movie, gridPlace(i % GridPlaces), checkedCast<FlashShape>(movie->getCharacter(uint16_t(100 + run[size_t(i)]))),
			color, SwfCxTransform());
	}
	frameRenderer->end();
}

//! A paragraph of 557 glyphs, words with each of the 94 printable characters in turn between them, as shape indices.
std::vector<int32_t> paragraph()
{
	const char* words[] = { "the", "level", "ball", "rolls", "across", "blocks", "of", "ice", "and", "fire", "press", "ENTER", "to", "APPLY",
		"or", "ESC", "BACK", "sound", "volume", "100" };
	std::string text;
	for (size_t k = 0; text.size() < 557; ++k)
	{
		text += words[(k * 7) % std::size(words)];
		text += char('!' + k % 94);
	}
	text.resize(557);
	std::vector<int32_t> shapes;
	for (char c : text)
		shapes.push_back(c - '!');
	return shapes;
}

struct RunCase
{
	const char* name;
	int32_t distinct;
	std::vector<int32_t> run;
};

std::vector<RunCase> runCases()
{
	std::vector<int32_t> twice = paragraph();
	const std::vector<int32_t> once = twice;
	twice.insert(twice.end(), once.begin(), once.end());
	twice.push_back(once[0]);
	std::vector<RunCase> cases = { { "paragraph of 1115 glyphs", 94, twice } };
	// A run of 256 glyphs that goes through 65 to 200 distinct ones in turn: each is used longest ago when it comes again.
	for (int32_t distinct : { 65, 100, 200 })
	{
		std::vector<int32_t> run;
		for (int32_t i = 0; i < 256; ++i)
			run.push_back(i % distinct);
		cases.push_back({ distinct == 65 ? "65 in turn" : distinct == 100 ? "100 in turn" : "200 in turn", distinct, run });
	}
	return cases;
}

class AccGlyphRunTest : public AccGlyphTest, public ::testing::WithParamInterface<RunCase>
{
};

}

// A frame of text with more distinct glyphs than the atlas has cells draws every glyph, each from
// a cell that holds it, and stays within its arena; so does the next frame of the same text.
TEST_P(AccGlyphRunTest, EveryGlyphOfTheFrameIsDrawn)
{
	const RunCase& c = GetParam();
	Ref<FlashMovie> movie = glyphSetMovie(c.distinct);
	ASSERT_TRUE(movie);
	korvane::test::LogCapture warnings(log::warning);
	for (int32_t frame = 0; frame < 2; ++frame)
	{
		recordRun(renderer, movie, 0, c.run);
		EXPECT_TRUE(showsRun(drawScreen(), c.run)) << "frame " << frame;
	}
	EXPECT_EQ(renderer->getStatistics().framesCut, 0u);
	EXPECT_TRUE(warnings.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Runs, AccGlyphRunTest, ::testing::ValuesIn(runCases()), korvane::test::caseName<RunCase>);

// A recording that was never drawn (the render thread skipped it) gave a glyph its cell: the next
// frame drawn, which finds the glyph there, still draws it from a cell that holds it.
TEST_F(AccGlyphTest, AGlyphGivenItsCellByAFrameNeverDrawnIsDrawn)
{
	Ref<FlashMovie> movie = glyphSetMovie(3);
	ASSERT_TRUE(movie);
	Ref<AccDisplayRenderer> flight = new AccDisplayRenderer();
	ASSERT_TRUE(flight->create(assets.resourceManager, m_renderSystem, float(ViewSize), float(ViewSize), 2, true));
	// A first frame drawn: the atlas holds what was drawn into it.
	recordRun(flight, movie, 0, { 2 });
	drawFrame(flight, 0);
	// Frame 1 gives the square a cell and is never drawn; frame 0 finds the square there.
	recordRun(flight, movie, 1, { 0 });
	const std::vector<int32_t> run = { 0, 1 };
	recordRun(flight, movie, 0, run);
	EXPECT_TRUE(showsRun(drawFrame(flight, 0), run));
	recordRun(flight, movie, 1, run);
	EXPECT_TRUE(showsRun(drawFrame(flight, 1), run));
	EXPECT_EQ(flight->getCellsWritten(), 3u);
	flight->destroy();
}

// The atlas loses its content (as a device reset does) after a frame was recorded: that frame,
// and the frames after it, draw their glyphs from cells written again.
TEST_F(AccGlyphTest, GlyphsAreWrittenAgainIntoAnAtlasThatLostItsContent)
{
	Ref<FlashMovie> movie = glyphSetMovie(2);
	ASSERT_TRUE(movie);
	const std::vector<int32_t> square = { 0 };
	recordRun(renderer, movie, 0, square);
	EXPECT_TRUE(showsRun(drawScreen(), square));

	const std::vector<int32_t> run = { 0, 1 };
	recordRun(renderer, movie, 0, run);
	render::RenderTargetSet* atlas = renderer->getGlyphAtlas();
	ASSERT_TRUE(m_view->begin());
	ASSERT_TRUE(m_view->begin(atlas, 0, false));
	const render::Color4f zero{ 0.0f, 0.0f, 0.0f, 0.0f };
	m_view->clear(render::ClearColor, &zero, 1.0f, 0);
	m_view->end();
	m_view->end();
	m_view->present();
	atlas->setContentValid(false);

	EXPECT_TRUE(showsRun(drawScreen(), run));
	recordRun(renderer, movie, 0, run);
	EXPECT_TRUE(showsRun(drawScreen(), run));
	// The square went in twice (before and after the loss), the half once.
	EXPECT_EQ(renderer->getCellsWritten(), 3u);
}
