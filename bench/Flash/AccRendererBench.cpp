/*
 * Assembles a SWF movie in memory tag by tag, parses it, and times the accelerated renderer on it:
 * recording with warm caches, recording into a new renderer, and tessellation with no renderer at
 * all. The benchmarks obtain the device, shader database and parsed movie through the shared
 * set-up, but make their own renderers and players. Character ids tie the parts together, since
 * shapes name bitmaps, text names its font, and the tessellation benchmark looks the shapes up
 * again by number. The tag builders write counts, offsets and bit widths by hand, so these must
 * agree with the data that follows them.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>
#include "Common/ColorTriangles.h"
#include "Common/SharedSetup.h"
#include "Core/Rtti/TypeInfo.h"
#include "Database/Compact/CompactDatabase.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "Flash/Acc/AccDisplayRenderer.h"
#include "Flash/Acc/PathTesselator.h"
#include "Flash/Acc/Triangulator.h"
#include "Flash/FlashFont.h"
#include "Flash/FlashShape.h"
#include "Flash/FlashMoviePlayer.h"
#include "Flash/SwfTestSupport.h"
#include "Flash/SwfTimelineWriter.h"
#include "Render/IRenderView.h"
#include "Render/Resource/ShaderFactory.h"
#include "Resource/ResourceManager.h"
#include "Tools/Content/FlashShaders.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

namespace
{

// A menu-like movie at 1280 × 720: 40 shapes filled with linear and radial gradients and three
// bitmaps, and 200 glyphs of static text in a font of 26 glyphs, drawn by the accelerated display
// renderer. The frame benchmark times what the main thread spends recording a frame once the caches
// are warm (build and the movie renderer's walk, tessellation and atlas work already done); each
// recorded frame is then drawn and presented outside the timing. The first-frame benchmark times
// the recording of a frame into a new renderer: every shape tessellated, every glyph rendered into
// the atlas, every gradient and bitmap turned into a texture.

constexpr int32_t Width = 1280;
constexpr int32_t Height = 720;

// Positions and sizes are in twentieths of a pixel, as in the rest of the movie.
Bytes gradientRect(uint16_t id, int32_t x, int32_t y, int32_t w, int32_t h, bool radial, uint8_t tint)
{
	SwfBits b;
	b.u16(id);
	rect(b, x, x + w, y, y + h);
	Matrix m;
	// A SWF gradient is 32,768 units wide and a scale of 65,536 means 1, so twice the width
	// stretches it exactly over the panel: 2600 * 2 / 65,536 * 32,768 = 2600. The translation then
	// centres it.
	m.scaleX = w * 2;
	m.scaleY = h * 2;
	m.translateX = x + w / 2;
	m.translateY = y + h / 2;
	const Fill fill = Fill::gradient(radial ? 0x12 : 0x10, m,
		{ { 0, { tint, 40, 200, 255 } }, { 128, { 255, tint, 40, 255 } }, { 255, { 20, 20, tint, 255 } } });
	int32_t fillBits = 0, lineBits = 0;
	// Sets the index widths that the shape records must be written with, so it has to run before
	// the record writer is constructed.
	styles(b, { fill }, { Line{ 40, { 255, 255, 255, 255 } } }, 3, fillBits, lineBits);
	ShapeRecords r(b, fillBits, lineBits, 3);
	ShapeRecords::Change c;
	c.move = true;
	c.x = x;
	c.y = y;
	c.fill1 = 1;
	c.line = 1;
	r.change(c);
	// A rounded panel: straight sides and curved corners.
	const int32_t k = std::min(w, h) / 4;
	// Each edge is relative to the end of the one before, and together they sum to zero, which
	// closes the outline. For 2600 by 2200, k is 550 and the straight sides are 1500 and 1100
	// long.
	r.line(w - 2 * k, 0);
	r.curve(k, 0, 0, k);
	r.line(0, h - 2 * k);
	r.curve(0, k, -k, 0);
	r.line(-(w - 2 * k), 0);
	r.curve(-k, 0, 0, -k);
	r.line(0, -(h - 2 * k));
	r.curve(0, -k, k, 0);
	r.end();
	return tag(32, b.data());
}

Bytes bitmapRect(uint16_t id, uint16_t bitmapId, int32_t x, int32_t y)
{
	Matrix m;
	// One bitmap pixel covers 20 units, a whole stage pixel, so the 64 pixels span the 1280 units
	// of the square's side.
	m.scaleX = m.scaleY = 20 * 65536;
	m.translateX = x;
	m.translateY = y;
	return filledRectangleShape(id, x, y, x + 1280, y + 1280, Fill::bitmap(0x41, bitmapId, m));
}

Bytes bitmap(uint16_t id)
{
	SwfBits b;
	b.u16(id);
	b.u8(5);
	b.u16(64);
	b.u16(64);
	Bytes raw;
	// Four bytes a pixel. The second and fourth wrap at 256 and depend on the id, so the bitmaps
	// differ: ids 200, 201 and 202 end their pixels in 64, 104 and 144. The third climbs by 4 a
	// row to 252.
	for (int32_t i = 0; i < 64 * 64; ++i)
		raw.insert(raw.end(), { 255, uint8_t(i * 3 + id), uint8_t(i / 64 * 4), uint8_t(id * 40) });
	b.bytes(deflate(raw));
	return tag(36, b.data());
}

// Glyph n: a bar with a notch and a curved top, its width growing with n, in font units.
Bytes glyph(int32_t n)
{
	SwfBits b;
	// These two widths, 1 bit for fills and 0 for lines, must equal those passed to the record
	// writer below.
	b.ub(1, 4);
	b.ub(0, 4);
	ShapeRecords r(b, 1, 0, 0);
	ShapeRecords::Change c;
	c.move = true;
	c.x = 1000;
	c.y = 0;
	c.fill1 = 1;
	r.change(c);
	// Runs from 6000 to 16,000. It stays even, so the two halves of the curved top add up to
	// exactly w and the outline closes; the notch goes out and back by the same truncated third.
	const int32_t w = 6000 + n * 400;
	r.line(w, 0);
	r.line(0, -14000);
	r.curve(0, -4000, -w / 2, 0);
	r.curve(-w / 2, 0, 0, 4000);
	r.line(0, 6000);
	r.line(w / 3, 0);
	r.line(0, 4000);
	r.line(-w / 3, 0);
	r.line(0, 4000);
	r.end();
	return b.data();
}

Bytes font(uint16_t id)
{
	std::vector<Bytes> glyphs;
	for (int32_t n = 0; n < 26; ++n)
		glyphs.push_back(glyph(n));
	SwfBits f;
	f.u16(id);
	f.u8(0x80 | 0x08 | 0x04);
	f.u8(0);
	f.u8(1);
	f.u8('M');
	f.u16(26);
	// Offsets count from the start of the offset table itself: 26 entries of 4 bytes and one
	// closing entry put the first glyph at 108.
	uint32_t offset = 26 * 4 + 4;
	for (const Bytes& g : glyphs)
	{
		f.u32(offset);
		offset += uint32_t(g.size());
	}
	// By now the offset has passed the last glyph, which is where the character codes written next
	// begin.
	f.u32(offset);
	for (const Bytes& g : glyphs)
		f.bytes(g);
	for (int32_t n = 0; n < 26; ++n)
		f.u16(uint32_t('a' + n));
	f.s16(16000);
	f.s16(4000);
	f.s16(0);
	// Always 3000 more than the glyph's width; as the outline starts at 1000, that leaves 1000
	// before it and 2000 after. The largest, 19,000, still fits 16 bits.
	for (int32_t n = 0; n < 26; ++n)
		f.s16(int16_t(9000 + n * 400));
	for (int32_t n = 0; n < 26; ++n)
		rect(f, 0, 0, 0, 0);
	f.u16(0);
	return tag(75, f.data());
}

// Ten lines of 20 glyphs.
Bytes text(uint16_t id, uint16_t fontId)
{
	SwfBits t;
	t.u16(id);
	rect(t, 0, Width * 20, 0, Height * 20);
	matrix(t, Matrix{});
	// Bit widths of the glyph index and the advance, used again in the inner loop. Five bits reach
	// 31, enough for index 25, and ten signed bits reach 511, enough for an advance of 300.
	t.u8(5);
	t.u8(10);
	for (int32_t line = 0; line < 10; ++line)
	{
		t.ub(1, 1);
		t.ub(0, 3);
		t.ub(0b1111, 4);
		t.u16(fontId);
		rgb(t, { 255, 255, uint8_t(line * 20), 255 });
		t.s16(int16_t(2000));
		t.s16(int16_t(1600 + line * 700));
		t.u16(480);
		t.ub(0, 1);
		t.ub(20, 7);
		for (int32_t i = 0; i < 20; ++i)
		{
			// Steps of 3 do not repeat within 26, so a line holds 20 different glyphs, and the
			// first two lines together already use all 26.
			t.ub(uint32_t((line * 7 + i * 3) % 26), 5);
			t.sb(300, 10);
		}
		// Twenty glyphs of 15 bits take 300 bits, which is not a whole number of bytes, and the
		// next record starts on a byte.
		t.align();
	}
	t.u8(0);
	return tag(11, t.data());
}

Movie menuMovie()
{
	Movie movie;
	movie.width = Width * 20;
	movie.height = Height * 20;
	// Bitmaps are defined ahead of the shapes that refer to them, as the font is ahead of its
	// text.
	for (uint16_t b = 0; b < 3; ++b)
		movie.tags.push_back(bitmap(uint16_t(200 + b)));
	uint16_t depth = 1;
	for (uint16_t i = 0; i < 37; ++i)
	{
		// Eight panels a row. The last, i = 36, lands in row 4, column 4 at (12400, 11600), so its
		// lower edge at 13,800 stays within the stage height of 14,400.
		const int32_t x = 400 + (i % 8) * 3000, y = 400 + (i / 8) * 2800;
		movie.tags.push_back(gradientRect(uint16_t(1 + i), x, y, 2600, 2200, i % 2 == 1, uint8_t(i * 6)));
		movie.tags.push_back(placeObject1(uint16_t(1 + i), depth++));
	}
	for (uint16_t b = 0; b < 3; ++b)
	{
		movie.tags.push_back(bitmapRect(uint16_t(100 + b), uint16_t(200 + b), 4000 + b * 3000, 11000));
		movie.tags.push_back(placeObject1(uint16_t(100 + b), depth++));
	}
	movie.tags.push_back(font(300));
	movie.tags.push_back(text(301, 300));
	movie.tags.push_back(placeObject1(301, depth++));
	movie.tags.push_back(showFrame());
	return movie;
}

struct Menu : bench::Device
{
	std::filesystem::path folder;
	Ref<db::Database> database;
	Ref<resource::ResourceManager> resources;
	Ref<FlashMovie> movie;

	bool create()
	{
		if (!Device::create(Width, Height))
			return false;
		// The process id keeps runs that overlap in time out of each other's folder.
		folder = std::filesystem::temp_directory_path() / ("flash-bench-" + std::to_string(::getpid()));
		std::filesystem::create_directories(folder);
		// The connection string names the provider only as text, so the type has to be linked in
		// explicitly.
		forceLinkType(db::CompactDatabase::getClassTypeInfo());
		database = new db::Database();
		if (!database->create(db::ConnectionString(L"provider=korvane.db.CompactDatabase;fileName=" + (folder / "shaders.compact").wstring())))
			return false;
		if (!content::addFlashShaders(database))
			return false;
		resources = new resource::ResourceManager();
		resources->addFactory(new render::ShaderFactory(database, system));
		movie = readMovie(menuMovie());
		return movie != nullptr;
	}

	Ref<AccDisplayRenderer> createRenderer() const
	{
		Ref<AccDisplayRenderer> renderer = new AccDisplayRenderer();
		if (!renderer->create(resources, system, float(Width), float(Height), 1, true))
			return nullptr;
		return renderer;
	}

	//! Records one frame of the player; the seconds it took.
	static double record(AccDisplayRenderer* renderer, FlashMoviePlayer* player)
	{
		const auto start = std::chrono::steady_clock::now();
		renderer->build(0, true);
		player->renderFrame();
		return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	}

	// Draws index 0, the one that record builds into, so it belongs after a call of record. If the
	// view cannot begin, the frame is skipped.
	void draw(AccDisplayRenderer* renderer) const
	{
		if (!view->begin())
			return;
		renderer->render(view, 0);
		view->end();
		view->present();
	}
};

void BM_MenuFrameWarm(benchmark::State& state)
{
	Menu* menu = bench::sharedSetup<Menu>(state);
	if (!menu)
		return;
	Ref<AccDisplayRenderer> renderer = menu->createRenderer();
	if (!renderer)
	{
		state.SkipWithError("renderer not made");
		return;
	}
	Ref<FlashMoviePlayer> player = new FlashMoviePlayer(renderer);
	player->create(menu->movie);
	// Warm the caches: the first frames tessellate, fill the atlas and make the textures.
	for (int32_t i = 0; i < 3; ++i)
	{
		Menu::record(renderer, player);
		menu->draw(renderer);
	}
	// Taken after the warm-up and compared after the loop: a higher count would mean that timed
	// frames included tessellation.
	const uint32_t built = renderer->getStatistics().shapesBuilt;
	for (auto _ : state)
	{
		state.SetIterationTime(Menu::record(renderer, player));
		menu->draw(renderer);
	}
	if (renderer->getStatistics().shapesBuilt != built)
		state.SkipWithError("warm frames built geometry");
	state.counters["shapes"] = double(built);
	state.counters["glyphs"] = double(renderer->getStatistics().glyphsRendered);
	player->destroy();
	renderer->destroy();
}
// The iteration count is fixed because one chosen from manual time would leave the untimed drawing
// out of account.
BENCHMARK(BM_MenuFrameWarm)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_MenuFirstFrame(benchmark::State& state)
{
	Menu* menu = bench::sharedSetup<Menu>(state);
	if (!menu)
		return;
	for (auto _ : state)
	{
		// A new renderer for each iteration starts with empty caches; creating and destroying it
		// falls outside the recorded time.
		Ref<AccDisplayRenderer> renderer = menu->createRenderer();
		if (!renderer)
		{
			state.SkipWithError("renderer not made");
			return;
		}
		Ref<FlashMoviePlayer> player = new FlashMoviePlayer(renderer);
		player->create(menu->movie);
		state.SetIterationTime(Menu::record(renderer, player));
		menu->draw(renderer);
		player->destroy();
		renderer->destroy();
	}
}
BENCHMARK(BM_MenuFirstFrame)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// Tessellation alone: the 40 shapes and 26 glyphs of the menu flattened and triangulated, as the
// first frame does before it fills any buffer.
void BM_MenuTessellation(benchmark::State& state)
{
	Menu* menu = bench::sharedSetup<Menu>(state);
	if (!menu)
		return;
	std::vector<const FlashShape*> shapes;
	// These ids repeat those given out in menuMovie and have to change along with them.
	for (uint16_t id = 1; id <= 37; ++id)
		shapes.push_back(checkedCast<FlashShape>(menu->movie->getCharacter(id)));
	for (uint16_t id = 100; id < 103; ++id)
		shapes.push_back(checkedCast<FlashShape>(menu->movie->getCharacter(id)));
	const FlashFont* font = menu->movie->getFont(300);
	for (uint32_t i = 0; font && i < font->getGlyphCount(); ++i)
		shapes.push_back(font->getShape(i));
	AlignedArray<PathTesselator::Segment> segments;
	int64_t triangles = 0;
	for (auto _ : state)
	{
		for (const FlashShape* shape : shapes)
		{
			if (!shape)
				continue;
			Triangulator triangulator;
			for (const flash::Path& path : shape->getPaths())
			{
				// Emptied for each path, so that segments of the previous path do not reach the
				// triangulator.
				segments.resize(0);
				PathTesselator().tesselate(path, segments);
				AlignedArray<Triangulator::Triangle> out;
				triangulator.triangulate(segments, out);
				triangles += out.size();
			}
		}
	}
	state.counters["shapes"] = double(shapes.size());
	// Averaged over the iterations, so it shows the triangles of one pass however many passes were
	// run.
	state.counters["triangles"] = benchmark::Counter(double(triangles), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MenuTessellation)->Unit(benchmark::kMicrosecond);

}
