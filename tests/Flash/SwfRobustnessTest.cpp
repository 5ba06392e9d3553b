/*
 * Builds five small SWF files in memory, tag by tag, and feeds them whole, shortened and altered
 * to the movie reader. The builders in the unnamed namespace each return a finished file, and
 * fixtures() gathers them in an order that the test parameters and test names index. Each damaged
 * copy goes through readDamaged, which sorts the result into one of three counters, and
 * expectBothOutcomes judges the totals once a test's loop is over. The whole files are checked
 * first in a test of their own, since damage says little about a fixture that does not read
 * undamaged.
 */
#include <gtest/gtest.h>

#include <random>
#include "Common/LogCapture.h"
#include "SwfTestSupport.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

// Movies are untrusted input: every fixture cut at every offset and changed at random must read
// to a movie or to nothing, never crash, hang or touch memory it does not own.

namespace
{

Bytes shapes()
{
	std::vector<Bytes> tags;
	for (int32_t version : { 1, 2, 3, 4 })
	{
		// Indexed by version, so entry 0 is only filler: version 3 writes tag 32.
		static const uint32_t codes[] = { 0, 2, 22, 32, 83 };
		SwfBits b;
		b.u16(uint32_t(version));
		rect(b, 0, 500, 0, 500);
		// Tag 83 alone carries a second rectangle, for the edge bounds, and a flag byte before its
		// styles.
		if (version == 4)
		{
			rect(b, 0, 500, 0, 500);
			b.u8(0);
		}
		Matrix m;
		m.scaleX = 0x30000;
		m.rotate1 = 0x100;
		int32_t fillBits = 0, lineBits = 0;
		Line fancy{ 30, { 1, 2, 3, 4 } };
		fancy.joinStyle = 2;
		fancy.hasFill = version == 4;
		fancy.fill = Fill::solid({ 5, 6, 7, 8 });
		styles(b, { Fill::solid({ 9, 9, 9, 9 }), Fill::gradient(0x12, m, { { 0, {} }, { 99, {} }, { 255, {} } }), Fill::bitmap(0x40, 1, m) },
			{ fancy }, version, fillBits, lineBits);
		ShapeRecords r(b, fillBits, lineBits, version);
		ShapeRecords::Change c;
		c.move = true;
		c.x = 10;
		c.fill0 = 1;
		c.fill1 = 2;
		c.line = 1;
		r.change(c);
		r.line(100, 0);
		r.curve(20, 30, -40, 50);
		r.line(0, -80);
		// New styles arrive in the middle of the shape, so fill0 = 1 here counts in the fresh list
		// and not in the three fills above.
		ShapeRecords::Change fresh;
		fresh.newStyles = true;
		fresh.fills = { Fill::solid({}) };
		fresh.fill0 = 1;
		r.change(fresh);
		r.line(-5, -5);
		r.end();
		tags.push_back(tag(codes[version], b.data()));
	}
	SwfBits morph;
	morph.u16(9);
	rect(morph, 0, 100, 0, 50);
	rect(morph, 0, 300, 0, 300);
	morph.u32(0);
	morph.u8(1);
	morph.u8(0x10);
	matrix(morph, Matrix{});
	matrix(morph, Matrix{});
	morph.u8(2);
	// Two gradient stops, each a start ratio and colour followed by an end ratio and colour: the
	// start shape gets ratios 0 and 120, the end shape 60 and 180.
	for (int i = 0; i < 4; ++i)
	{
		morph.u8(uint32_t(i * 60));
		rgba(morph, {});
	}
	morph.u8(1);
	morph.u16(10);
	morph.u16(20);
	rgba(morph, {});
	rgba(morph, {});
	// The index widths, one bit for fills and one for lines, must agree with the 1, 1 given to
	// ShapeRecords below. The end shape writes its own pair again.
	morph.ub(1, 4);
	morph.ub(1, 4);
	ShapeRecords start(morph, 1, 1, 1);
	start.moveTo(3, 4);
	start.line(100, 0);
	start.end();
	morph.ub(1, 4);
	morph.ub(1, 4);
	ShapeRecords end(morph, 1, 1, 1);
	end.line(0, 300);
	end.end();
	tags.push_back(tag(46, morph.data()));
	return file(movieOf(tags));
}

Bytes bitmaps()
{
	std::vector<Bytes> tags;
	Bytes rgb(16 * 8 * 3);
	for (size_t i = 0; i < rgb.size(); ++i)
		rgb[i] = uint8_t(i * 7);
	// Tag 6 holds an image without its coding tables and takes them from tag 8, so tag 8 comes
	// first.
	tags.push_back(tag(8, jpegTables()));
	SwfBits one;
	one.u16(1);
	one.bytes(jpegImage(rgb, 16, 8, false));
	tags.push_back(tag(6, one.data()));
	SwfBits two;
	two.u16(2);
	two.bytes(jpegImage(rgb, 16, 8, true));
	tags.push_back(tag(21, two.data()));
	const Bytes whole = jpegImage(rgb, 16, 8, true);
	SwfBits three;
	three.u16(3);
	// The JPEG's length tells the reader where the compressed alpha begins, one byte for each of
	// the 16 × 8 pixels.
	three.u32(uint32_t(whole.size()));
	three.bytes(whole);
	three.bytes(deflate(Bytes(16 * 8, 0x80)));
	tags.push_back(tag(35, three.data()));
	// Format 3 data is a colour table, then rows padded to four bytes. Tag 20 has three bytes a
	// colour, 2 × 3 + 2 × 4 = 14; tag 36 adds alpha, 2 × 4 + 2 × 4 = 16.
	const struct
	{
		uint32_t code;
		uint8_t format;
		Bytes raw;
	} lossless[] = {
		{ 20, 3, { 1, 2, 3, 4, 5, 6, 0, 1, 1, 0, 1, 0, 0, 0 } },
		{ 36, 3, { 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 1, 0, 1, 0, 0, 0 } },
		{ 20, 4, { 0, 0x7C, 0xE0, 0x03, 0x1F, 0, 0xFF, 0x7F, 1, 2, 3, 4, 5, 6, 7, 8 } },
		{ 36, 5, Bytes(32, 0x55) },
	};
	uint16_t id = 10;
	for (const auto& l : lossless)
	{
		SwfBits b;
		b.u16(id++);
		b.u8(l.format);
		b.u16(2);
		b.u16(2);
		// Only format 3 has this byte, the number of colours less one: 1 stands for two colours.
		if (l.format == 3)
			b.u8(1);
		b.bytes(deflate(l.raw));
		tags.push_back(tag(l.code, b.data()));
	}
	return file(movieOf(tags));
}

Bytes fontsAndText()
{
	std::vector<Bytes> tags;
	auto glyph = [](SwfBits& b) {
		b.ub(1, 4);
		b.ub(0, 4);
		ShapeRecords r(b, 1, 0, 0);
		ShapeRecords::Change c;
		c.move = true;
		c.fill1 = 1;
		r.change(c);
		r.line(100, 0);
		r.curve(10, 10, 10, -10);
		r.end();
	};
	SwfBits font1;
	font1.u16(1);
	SwfBits glyphs;
	glyph(glyphs);
	// Size of the first glyph alone, taken before the second is appended, as the offset tables
	// below need to know where the second begins.
	const size_t first = glyphs.data().size();
	glyph(glyphs);
	// Offsets count from the start of the table, whose two 16-bit entries take 4 bytes, so the
	// first glyph lies at 4.
	font1.u16(4);
	font1.u16(uint32_t(4 + first));
	font1.bytes(glyphs.data());
	tags.push_back(tag(10, font1.data()));
	for (uint32_t code : { 48u, 75u })
	{
		SwfBits f;
		// The tag code doubles as the font's id, so the text and the edit field below find the
		// font of tag 48 under id 48.
		f.u16(code);
		f.u8(0x80);
		f.u8(0);
		f.u8(1);
		f.u8('F');
		f.u16(2);
		// This table has a third entry, the offset of the character codes after the glyphs, so the
		// first glyph lies at 6 instead of 4.
		f.u16(6);
		f.u16(uint32_t(6 + first));
		f.u16(uint32_t(6 + glyphs.data().size()));
		f.bytes(glyphs.data());
		f.u8('a');
		f.u8('b');
		f.s16(800);
		f.s16(200);
		f.s16(0);
		f.s16(500);
		f.s16(600);
		rect(f, 0, 100, 0, 100);
		rect(f, 0, 110, 0, 100);
		f.u16(1);
		f.u8('a');
		f.u8('b');
		f.s16(-20);
		tags.push_back(tag(code, f.data()));
	}
	SwfBits text;
	text.u16(4);
	rect(text, 0, 1000, 0, 300);
	matrix(text, Matrix{});
	// Bit widths of a glyph index and of an advance. The entries below must be written with the
	// same 2 and 10; an advance of 300 fits ten signed bits, which end at 511.
	text.u8(2);
	text.u8(10);
	text.ub(1, 1);
	text.ub(0, 3);
	// All four flags are set, so font, colour, both offsets and the text height must follow in
	// this order.
	text.ub(0b1111, 4);
	text.u16(48);
	rgba(text, { 1, 2, 3, 4 });
	text.s16(10);
	text.s16(200);
	text.u16(240);
	text.ub(0, 1);
	text.ub(2, 7);
	for (int i = 0; i < 2; ++i)
	{
		text.ub(uint32_t(i), 2);
		text.sb(300, 10);
	}
	text.align();
	text.u8(0);
	tags.push_back(tag(33, text.data()));
	SwfBits edit;
	edit.u16(5);
	rect(edit, 0, 2000, 0, 300);
	// These two bytes decide which fields follow: font, height, colour, length limit, layout and
	// initial text are all present. Clearing a flag without dropping its field would shift the
	// rest.
	edit.u8(0xFF);
	edit.u8(0x22);
	edit.u16(48);
	edit.u16(240);
	rgba(edit, {});
	edit.u16(10);
	edit.u8(1);
	edit.u16(1);
	edit.u16(2);
	edit.u16(3);
	edit.s16(4);
	edit.string("v");
	edit.string("hello");
	tags.push_back(tag(37, edit.data()));
	return file(movieOf(tags));
}

Bytes timeline(bool compressed)
{
	std::vector<Bytes> tags;
	SwfBits sprite;
	sprite.u16(8);
	// The frame count matches the two tags with code 1 inside the sprite.
	sprite.u16(2);
	SwfBits place;
	// Each bit announces a field written below. Bit 0x10, the ratio, is left out, so the name
	// follows the colour transform directly.
	place.u8(0x80 | 0x40 | 0x20 | 0x08 | 0x04 | 0x02);
	place.u16(1);
	place.u16(3);
	matrix(place, Matrix{});
	CxForm cx;
	cx.hasAdd = true;
	cxform(place, cx, true);
	place.string("inner");
	place.u16(5);
	place.u16(0);
	place.u32(0x20003);
	for (uint32_t mask : { 1u, 0x20000u })
	{
		const Bytes code = actions({ 0x96, 0x03, 0x00, 0x00, 'a', 0x00, 0x26 });
		place.u32(mask);
		// The key press event, 0x20000, has a key code ahead of its actions, and the record's
		// length counts that byte too.
		place.u32(uint32_t(code.size() + (mask == 0x20000 ? 1 : 0)));
		if (mask == 0x20000)
			place.u8(13);
		place.bytes(code);
	}
	// An empty event mask ends the list. Masks are 32 bits wide from SWF version 6 on, so the
	// movie's version 8 below matters here.
	place.u32(0);
	sprite.bytes(tag(26, place.data()));
	sprite.bytes(tag(12, actions({ 0x07 })));
	sprite.bytes(tag(1, {}));
	sprite.bytes(tag(43, { 'x', 0 }));
	// Removes what the place tag above put at depth 1, before the second frame is shown.
	sprite.bytes(tag(28, { 1, 0 }));
	sprite.bytes(tag(1, {}));
	sprite.bytes(tag(0, {}));
	tags.push_back(tag(39, sprite.data()));

	SwfBits button;
	button.u16(20);
	button.u8(0);
	button.u16(0);
	button.u8(0x0F);
	button.u16(8);
	button.u16(1);
	matrix(button, Matrix{});
	cxform(button, CxForm{}, true);
	button.u8(0);
	const Bytes press = actions({ 0x07 });
	// The size covers its own two bytes and the two of the condition, hence 4 more than the
	// actions. The last record has 0 here instead.
	button.u16(uint32_t(4 + press.size()));
	button.u16(0x0408);
	button.bytes(press);
	button.u16(0);
	button.u16(0x0001);
	button.bytes(actions({ 0x06 }));
	tags.push_back(tag(34, button.data()));

	SwfBits place3;
	place3.u8(0x02 | 0x04);
	place3.u8(0x08 | 0x04 | 0x02 | 0x01);
	place3.u16(2);
	place3.string("Cls");
	place3.u16(20);
	matrix(place3, Matrix{});
	place3.u8(2);
	place3.u8(1);
	// Filter 1 is a blur: two four-byte extents and one byte for the passes make nine.
	place3.bytes(Bytes(9, 1));
	place3.u8(5);
	place3.u8(0x00);
	place3.u8(0);
	place3.u8(0);
	place3.u8(0);
	place3.u8(0);
	place3.bytes(Bytes(8, 0));
	place3.bytes(Bytes(7, 0));
	place3.u8(3);
	place3.u8(1);
	tags.push_back(tag(70, place3.data()));

	SwfBits place1;
	place1.u16(8);
	place1.u16(3);
	matrix(place1, Matrix{});
	cxform(place1, CxForm{}, false);
	tags.push_back(tag(4, place1.data()));
	// Takes away character 8 at depth 3, the pair the tag before placed.
	tags.push_back(tag(5, { 8, 0, 3, 0 }));

	SwfBits exports;
	exports.u16(1);
	exports.u16(8);
	exports.string("Clip");
	tags.push_back(tag(56, exports.data()));
	SwfBits imports;
	imports.string("lib.swf");
	imports.u16(1);
	imports.u16(30);
	imports.string("Lib");
	tags.push_back(tag(57, imports.data()));
	SwfBits init;
	init.u16(8);
	init.bytes(actions({ 0x06 }));
	tags.push_back(tag(59, init.data()));
	tags.push_back(tag(9, { 1, 2, 3 }));
	tags.push_back(tag(14, { 1, 2, 3 }));
	tags.push_back(tag(24, {}));
	tags.push_back(tag(60, { 1, 2 }));
	tags.push_back(tag(1, {}));
	// These actions fall in a second frame, which is closed by the tag movieOf appends.
	tags.push_back(tag(12, actions({ 0x06 })));
	Movie movie = movieOf(tags, 8);
	movie.compressed = compressed;
	return file(movie);
}

//! What became of one damaged file.
struct DamageCounts
{
	int read = 0;
	int refusedWithLine = 0;
	int refusedSilently = 0;
};

//! Reads a damaged file; the result may be a movie or nothing, but reading must end cleanly and
//! a file that gives nothing must say why on the error or warning log.
void readDamaged(const Bytes& bytes, DamageCounts& counts)
{
	korvane::test::LogCapture errors(log::error);
	korvane::test::LogCapture warnings(log::warning);
	korvane::test::LogCapture info(log::info);
	korvane::test::LogCapture debug(log::debug);
	// Only the error and warning captures are consulted: a refusal that leaves just info or debug
	// lines counts as silent.
	if (readMovie(bytes))
		++counts.read;
	else if (!errors.lines().empty() || !warnings.lines().empty())
		++counts.refusedWithLine;
	else
		++counts.refusedSilently;
}

// Asks for at least one file of each outcome, so a run whose damage never mattered, or that
// refused everything, fails too.
void expectBothOutcomes(const DamageCounts& counts)
{
	EXPECT_GT(counts.read, 0);
	EXPECT_GT(counts.refusedWithLine, 0);
	EXPECT_EQ(counts.refusedSilently, 0);
}

//! The same file with its body compressed.
Bytes compress(const Bytes& plain)
{
	// The first eight bytes, signature, version and length, stay uncompressed. The length is that
	// of the unpacked file, so it still holds. The input must have at least these eight bytes.
	Bytes packed(plain.begin(), plain.begin() + 8);
	packed[0] = 'C';
	const Bytes body = deflate(Bytes(plain.begin() + 8, plain.end()));
	packed.insert(packed.end(), body.begin(), body.end());
	return packed;
}

struct Fixture
{
	const char* name;
	Bytes bytes;
};

std::vector<Fixture> fixtures()
{
	// The position is the test parameter: a new fixture also needs a name in fixtureName and a
	// wider range at the end of the file.
	return { { "shapes", shapes() }, { "bitmaps", bitmaps() }, { "fonts and text", fontsAndText() }, { "timeline", timeline(false) },
		{ "compressed timeline", timeline(true) } };
}

}

TEST(SwfRobustnessTest, FixturesReadWhole)
{
	for (const Fixture& f : fixtures())
	{
		korvane::test::LogCapture errors;
		Ref<FlashMovie> movie = readMovie(f.bytes);
		EXPECT_TRUE(movie) << f.name;
		EXPECT_TRUE(errors.lines().empty()) << f.name << ::testing::PrintToString(errors.lines());
		// The expectation above does not end the test, so a missing movie must be kept from being
		// dereferenced.
		if (movie)
		{
			EXPECT_FALSE(movie->getCharacters().empty() && movie->getFonts().empty() && movie->getBitmaps().empty()) << f.name;
		}
	}
}

// One test per fixture, so that each stays well inside the time limit of a sanitizer build.
class SwfDamageTest : public ::testing::TestWithParam<int>
{
protected:
	Fixture fixture() const { return fixtures().at(size_t(GetParam())); }
};

TEST_P(SwfDamageTest, EveryTruncationReadsCleanly)
{
	const Fixture f = fixture();
	DamageCounts counts;
	// Starts at the empty file and stops one byte short of the whole.
	for (size_t size = 0; size < f.bytes.size(); ++size)
		readDamaged(Bytes(f.bytes.begin(), f.bytes.begin() + long(size)), counts);
	expectBothOutcomes(counts);
}

TEST_P(SwfDamageTest, RandomMutationsReadCleanly)
{
	const Fixture f = fixture();
	// A fixed seed for each fixture makes a failure repeatable. One more or one fewer draw in the
	// loop changes every case after it.
	std::mt19937 random(20261214u + uint32_t(GetParam()));
	DamageCounts counts;
	const bool compressed = f.bytes[0] == 'C';
	// Compressed fixtures are damaged before compression, so the damage reaches the tags.
	const Bytes source = compressed ? timeline(false) : f.bytes;
	for (int i = 0; i < 2000; ++i)
	{
		Bytes damaged = source;
		const int changes = 1 + int(random() % 4);
		for (int c = 0; c < changes; ++c)
		{
			// Leaves the first eight bytes alone, which compress relies on as well, so the changes
			// land in the body.
			const size_t at = 8 + random() % (damaged.size() - 8);
			// Flips one bit, writes a random byte, or writes an extreme value, which pushes counts
			// and lengths to their ends.
			switch (random() % 3)
			{
			case 0: damaged[at] ^= uint8_t(1u << (random() % 8)); break;
			case 1: damaged[at] = uint8_t(random()); break;
			default: damaged[at] = (random() & 1) ? 0xFF : 0x00; break;
			}
		}
		readDamaged(compressed ? compress(damaged) : damaged, counts);
	}
	expectBothOutcomes(counts);
}

std::string fixtureName(const ::testing::TestParamInfo<int>& info)
{
	// Same order as fixtures(), but without spaces, which test names may not contain.
	static const char* names[] = { "Shapes", "Bitmaps", "FontsAndText", "Timeline", "CompressedTimeline" };
	return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SwfDamageTest, ::testing::Range(0, 5), fixtureName);
