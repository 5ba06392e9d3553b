/*
 * Builds SWF control tags byte by byte, reads them through the movie reader and compares the
 * resulting frame data and log lines with literal values. Each test writes tag bodies, wraps them
 * with `tag` and passes them in file order to `readTags`, because later tags can replace or depend
 * on earlier ones. Placements and removals are then looked up by depth on the first frame, while
 * exports and init actions are checked on the movie or its main clip. Log captures are created
 * before the read whose lines they collect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include "Common/LogCapture.h"
#include "Flash/FlashBitmap.h"
#include "Flash/FlashFrame.h"
#include "Flash/FlashSprite.h"
#include "SwfTestSupport.h"
#include "SwfTimelineWriter.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

namespace
{

using Place = FlashFrame::PlaceObject;

// Gives null when the read fails, so callers test the result before using it. The version matters
// beyond the header: it decides how clip actions are laid out and whether their flag counts at
// all.
Ref<FlashMovie> readTags(std::vector<Bytes> tags, uint8_t version = 8)
{
	return readMovie(movieOf(std::move(tags), version));
}

// Frame 0 of the main timeline, as a plain pointer. The tests keep the movie's `Ref` in scope for
// as long as they use it.
FlashFrame* firstFrame(const Ref<FlashMovie>& movie)
{
	return movie->getMovieClip()->getFrame(0);
}

// Copies the script's bytes into a `Bytes`, so that length and content are compared together with
// what `actions` produced.
Bytes codeOf(const Ref<ActionScript>& script)
{
	return Bytes(script->getCode(), script->getCode() + script->getSize());
}

//! PlaceObject2 of character 9 named "clip", with clip actions in the layout of the SWF version.
Bytes placeWithClipActions(uint8_t version, uint16_t depth, const std::vector<std::pair<uint32_t, Bytes>>& events, uint16_t reserved = 0)
{
	PlaceTag place;
	place.depth = depth;
	place.characterId = 9;
	place.name = "clip";
	place.clipActionsReserved = reserved;
	// Key code 65 is handed over with each event, but the SWF format stores a key code just for
	// mask 0x20000.
	for (const auto& [mask, code] : events)
		place.clipActions.push_back({ mask, code, 65 });
	return placeObject(place, version);
}

// Matches one whole line among others. It serves captures where further lines may appear and
// comparing the complete list would be too strict.
bool has(const std::vector<std::wstring>& lines, const std::wstring& line)
{
	return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}

// Tag 4 has no flag byte, so the reader has to set the flags itself: 0x200 for the character and
// 0x100 for the matrix make 0x300. A colour transform is optional and shows just by bytes
// remaining after the matrix; it adds 0x80, giving 0x380.
TEST(ControlTagTest, PlaceObjectVersion1)
{
	SwfBits bare;
	bare.u16(3);
	bare.u16(10);
	Matrix m;
	m.translateX = 200;
	matrix(bare, m);
	SwfBits coloured;
	coloured.u16(3);
	coloured.u16(11);
	matrix(coloured, m);
	CxForm cx;
	cx.hasAdd = true;
	// Index 1 is green. Colour terms are in 1/256 steps, so 128 reads back as 0.5.
	cx.add[1] = 128;
	cxform(coloured, cx, false);
	const Bytes colouredBody = coloured.data();

	Ref<FlashMovie> movie = readTags({ tag(4, bare.data()), tag(4, colouredBody) });
	ASSERT_TRUE(movie);
	const auto& places = firstFrame(movie)->getPlaceObjects();
	ASSERT_EQ(places.size(), 2u);
	EXPECT_EQ(places.at(10).flags, 0x300);
	EXPECT_EQ(places.at(10).characterId, 3);
	EXPECT_EQ(places.at(10).matrix[2], 200.0f);
	EXPECT_EQ(places.at(11).flags, 0x380);
	EXPECT_EQ(places.at(11).cxTransform.greenAdd, 0.5f);
}

TEST(ControlTagTest, PlaceObject2Fields)
{
	SwfBits move;
	// The move bit alone: after the depth no other field follows.
	move.u8(0x01);
	move.u16(20);

	SwfBits full;
	// Bits 0x02 to 0x40 are set: character, matrix, colour transform, ratio, name and clip depth,
	// whose fields must follow in that order. Move (0x01) and clip actions (0x80) are clear, so
	// the event list has to stay empty.
	full.u8(0x7E);
	full.u16(21);
	full.u16(4);
	Matrix m;
	// Scales are 16.16 fixed point: 0x20000 / 0x10000 = 2.0.
	m.scaleX = 0x20000;
	matrix(full, m);
	CxForm cx;
	cx.hasMult = true;
	cx.mult[3] = 128;
	cxform(full, cx, true);
	full.u16(300);
	full.string("bob");
	full.u16(25);

	Ref<FlashMovie> movie = readTags({ tag(26, move.data()), tag(26, full.data()) });
	ASSERT_TRUE(movie);
	const auto& places = firstFrame(movie)->getPlaceObjects();
	EXPECT_EQ(places.at(20).flags, Place::PfHasMove);
	const Place& p = places.at(21);
	EXPECT_EQ(p.flags, 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200);
	EXPECT_EQ(p.characterId, 4);
	EXPECT_EQ(p.matrix[0], 2.0f);
	EXPECT_EQ(p.cxTransform.alphaMul, 0.5f);
	EXPECT_EQ(p.ratio, 300);
	EXPECT_EQ(p.name, L"bob");
	EXPECT_EQ(p.clipDepth, 25);
	EXPECT_TRUE(p.events.empty());
}

TEST(ControlTagTest, ClipActionsInBothLayouts)
{
	// The two scripts differ in bytes and length, so one attached to the wrong event would show.
	const Bytes load = actions({ 0x06 });
	const Bytes enter = actions({ 0x07, 0x07 });
	// SWF 5 stores event masks in 16 bits and SWF 6 in 32, so the same events produce different
	// bytes on either side of this border.
	for (uint8_t version : { 5, 6 })
	{
		korvane::test::LogCapture debug(log::debug);
		std::vector<std::pair<uint32_t, Bytes>> events{ { 0x0001, load }, { 0x0002, enter } };
		// Mask 0x20000 does not fit in 16 bits, so it can be written in the newer layout alone.
		if (version >= 6)
			events.push_back({ 0x20000, enter });
		Ref<FlashMovie> movie = readTags({ placeWithClipActions(version, 5, events) }, version);
		ASSERT_TRUE(movie);
		const Place& p = firstFrame(movie)->getPlaceObjects().at(5);
		EXPECT_TRUE(p.has(Place::PfHasClipActions));
		ASSERT_EQ(p.events.size(), events.size());
		EXPECT_EQ(p.events[0].eventMask, 1u);
		EXPECT_EQ(codeOf(p.events[0].script), load);
		EXPECT_EQ(p.events[1].eventMask, 2u);
		EXPECT_EQ(codeOf(p.events[1].script), enter);
		if (version >= 6)
		{
			EXPECT_EQ(p.events[2].eventMask, 0x20000u);
			EXPECT_EQ(codeOf(p.events[2].script), enter);
			EXPECT_TRUE(has(debug.lines(), L"PlaceObject, unused keycode in EvtKeyPress"));
		}
	}
}

TEST(ControlTagTest, ClipActionOddities)
{
	{
		// SWF 4: the first flag bit does not announce clip actions.
		SwfBits b;
		// Nothing follows the character id, so a reader that took 0x80 for clip actions here would
		// run out of data.
		b.u8(0x80 | 0x02);
		b.u16(1);
		b.u16(9);
		Ref<FlashMovie> movie = readTags({ tag(26, b.data()) }, 4);
		ASSERT_TRUE(movie);
		const Place& p = firstFrame(movie)->getPlaceObjects().at(1);
		EXPECT_FALSE(p.has(Place::PfHasClipActions));
		EXPECT_EQ(p.flags, Place::PfHasCharacter);
	}
	{
		korvane::test::LogCapture warnings(log::warning);
		// A nonzero reserved field costs a warning, not the tag.
		Ref<FlashMovie> movie = readTags({ placeWithClipActions(6, 2, { { 1, actions({}) } }, 7) }, 6);
		ASSERT_TRUE(movie);
		EXPECT_EQ(warnings.lines(), std::vector<std::wstring>{ L"Reserved field in PlaceObject actions not zero, 7" });
	}
	{
		// The second action's size runs past the tag: the first is kept.
		Bytes t = placeWithClipActions(6, 3, { { 1, actions({ 0x06 }) }, { 2, actions({ 0x07 }) } });
		// Counts back from the end: 4 bytes of end mask, 2 of the second script (0x07 and its end
		// byte) and 4 of size. This lands on the low byte of the little-endian size, which becomes
		// 64 with 6 bytes left after the field.
		const size_t secondSize = t.size() - 4 - 2 - 4;
		t[secondSize] = 0x40;
		korvane::test::LogCapture errors;
		Ref<FlashMovie> movie = readTags({ t }, 6);
		ASSERT_TRUE(movie);
		EXPECT_TRUE(has(errors.lines(), L"PlaceObject, incorrect number of bytes in event tag"));
		EXPECT_EQ(firstFrame(movie)->getPlaceObjects().at(3).events.size(), 1u);
	}
}

TEST(ControlTagTest, PlaceObject3ClassNameFiltersAndBlendMode)
{
	SwfBits b;
	b.u8(0x02);	// character
	b.u8(0x10 | 0x04 | 0x02 | 0x01);	// image, filter list, blend mode, cache as bitmap
	b.u16(30);
	// The class name bit 0x08 is clear. The name is still present because the image and character
	// bits are both set, and it sits between depth and character id.
	b.string("Thing");
	b.u16(6);
	b.u8(1);	// a drop shadow
	b.u8(0);
	// A drop shadow body is 23 bytes: colour 4, two blurs 8, angle 4, distance 4, strength 2,
	// flags 1. A wrong count would shift the blend mode and cache values read next.
	b.bytes(Bytes(23, 0));
	b.u8(5);
	b.u8(1);
	korvane::test::LogCapture warnings(log::warning);
	Ref<FlashMovie> movie = readTags({ tag(70, b.data()) });
	ASSERT_TRUE(movie);
	EXPECT_EQ(warnings.lines(), std::vector<std::wstring>{ L"Unused class name Thing in PlaceObject" });
	const Place& p = firstFrame(movie)->getPlaceObjects().at(30);
	EXPECT_EQ(p.flags, 0x200 | 0x01 | 0x02 | 0x04);
	EXPECT_EQ(p.characterId, 6);
	EXPECT_EQ(p.blendMode, 5);
	EXPECT_EQ(p.bitmapCaching, 1);

	SwfBits bad;
	bad.u8(0);
	bad.u8(0x01);
	bad.u16(31);
	// Filters carry no length, so a type the reader does not know cannot be stepped over and the
	// whole read fails.
	bad.u8(1);
	bad.u8(4);
	korvane::test::LogCapture errors;
	EXPECT_FALSE(readTags({ tag(70, bad.data()) }));
	EXPECT_EQ(errors.lines().at(0), L"Unknown filter type 4");
}

TEST(ControlTagTest, LaterRecordForADepthReplacesTheEarlier)
{
	// Both depth 1 placements carry just a character, 5 and then 6. Tag 5 removes by character and
	// depth, tag 28 by depth alone, so at depth 2 the flag for a character must disappear with the
	// earlier record.
	Ref<FlashMovie> movie = readTags({ tag(26, { 0x02, 1, 0, 5, 0 }), tag(26, { 0x02, 1, 0, 6, 0 }), tag(5, { 9, 0, 2, 0 }), tag(28, { 2, 0 }) });
	ASSERT_TRUE(movie);
	FlashFrame* frame = firstFrame(movie);
	EXPECT_EQ(frame->getPlaceObjects().size(), 1u);
	EXPECT_EQ(frame->getPlaceObjects().at(1).characterId, 6);
	ASSERT_EQ(frame->getRemoveObjects().size(), 1u);
	EXPECT_EQ(frame->getRemoveObjects().at(2).flags, 0u);

	// The same removal by itself keeps flag 1 and character 9, which shows that the 0 above came
	// from the replacement.
	Ref<FlashMovie> other = readTags({ tag(5, { 9, 0, 2, 0 }) });
	ASSERT_TRUE(other);
	const FlashFrame::RemoveObject& remove = firstFrame(other)->getRemoveObjects().at(2);
	EXPECT_EQ(remove.flags, 1u);
	EXPECT_EQ(remove.characterId, 9);
}

TEST(ControlTagTest, ActionBlocksLabelsAndBackground)
{
	const Bytes a = actions({ 0x06 });
	// The third byte is 0, so a script cut at its first zero byte would fail the comparison.
	const Bytes b = actions({ 0x96, 0x02, 0x00, 0x04, 0x01 });
	SwfBits init1;
	init1.u16(3);
	init1.bytes(a);
	SwfBits init2;
	init2.u16(4);
	init2.bytes(b);
	SwfBits background;
	rgb(background, { 10, 20, 30 });
	// Frame actions (12) and init actions (59) alternate to show that each kind keeps its own list
	// in file order. The label has an extra anchor byte after its terminator, and tags 24, 58 and
	// 64 must be accepted without disturbing the rest.
	Ref<FlashMovie> movie = readTags({ tag(12, a), tag(59, init1.data()), tag(12, b), tag(59, init2.data()), tag(43, { 'S', 't', 'a', 'r', 't', 0, 1 }),
		tag(9, background.data()), tag(24, { 1, 2 }), tag(58, {}), tag(64, { 0, 0, 'x', 0 }) });
	ASSERT_TRUE(movie);
	FlashFrame* frame = firstFrame(movie);
	ASSERT_EQ(frame->getActionScripts().size(), 2u);
	EXPECT_EQ(codeOf(frame->getActionScripts()[0]), a);
	EXPECT_EQ(codeOf(frame->getActionScripts()[1]), b);
	const RefArray<ActionScript>& init = movie->getMovieClip()->getInitActionScripts();
	ASSERT_EQ(init.size(), 2u);
	EXPECT_EQ(codeOf(init[0]), a);
	EXPECT_EQ(codeOf(init[1]), b);
	EXPECT_EQ(frame->getLabel(), L"Start");
	EXPECT_TRUE(frame->hasBackgroundColorChange());
	EXPECT_EQ(frame->getBackgroundColor(), (SwfColor{ 10, 20, 30, 255 }));
	// Frame lookup ignores case, although the label itself keeps its spelling.
	EXPECT_EQ(movie->getMovieClip()->findFrame(L"START"), 0);
}

TEST(ControlTagTest, ExportsAndImports)
{
	SwfBits exports;
	exports.u16(3);
	exports.u16(5);
	exports.string("Hero");
	exports.u16(6);
	exports.string("Alpha");
	exports.u16(7);
	exports.string("Hero");
	SwfBits imports;
	imports.string("lib.swf");
	imports.u8(1);
	imports.u8(0);
	imports.u16(2);
	imports.u16(40);
	imports.string("Coin");
	imports.u16(41);
	imports.string("Gem");

	korvane::test::LogCapture info(log::info);
	Ref<FlashMovie> movie = readTags({ tag(56, exports.data()), tag(71, imports.data()) });
	ASSERT_TRUE(movie);
	uint16_t id = 0;
	// "Hero" is exported for 5 and then for 7: the later id wins, and 5 has no name left. Unlike
	// frame labels, export names are matched with case.
	ASSERT_TRUE(movie->findExportId(L"Hero", id));
	EXPECT_EQ(id, 7);
	EXPECT_FALSE(movie->findExportId(L"hero", id));
	std::wstring name;
	ASSERT_TRUE(movie->getExportName(6, name));
	EXPECT_EQ(name, L"Alpha");
	EXPECT_FALSE(movie->getExportName(5, name));
	EXPECT_EQ(info.lines(), (std::vector<std::wstring>{ L"Import symbol \"Coin\" as 40 from URL \"lib.swf\"",
		L"Import symbol \"Gem\" as 41 from URL \"lib.swf\"" }));
	// An import is logged but defines no character under its id.
	EXPECT_FALSE(movie->getCharacter(40));
}

TEST(ControlTagTest, EmptyJpegTablesLeaveADecoderWithoutTables)
{
	const Bytes rgb(8 * 8 * 3, 100);
	SwfBits bits;
	bits.u16(1);
	// The last argument leaves the tables out of the image, so decoding depends on what tag 8
	// supplied.
	bits.bytes(jpegImage(rgb, 8, 8, false));
	korvane::test::LogCapture errors;
	EXPECT_FALSE(readTags({ tag(8, {}), tag(6, bits.data()) }));
	EXPECT_EQ(errors.lines().back(), L"Unable to read SWF; error when reading tag 6");

	Ref<FlashMovie> movie = readTags({ tag(8, jpegTables()), tag(6, bits.data()) });
	ASSERT_TRUE(movie);
	EXPECT_TRUE(movie->getBitmap(1));
}

// Mended: ABC byte code is no action byte code, so it never joins the frame's blocks.
TEST(ControlTagTest, DoAbcIsSkippedWithAWarning)
{
	SwfBits b;
	b.u32(1);
	b.string("main");
	b.bytes({ 0x10, 0x00, 0x2E, 0x00 });
	korvane::test::LogCapture warnings(log::warning);
	Ref<FlashMovie> movie = readTags({ tag(82, b.data()) }, 9);
	ASSERT_TRUE(movie);
	EXPECT_TRUE(firstFrame(movie)->getActionScripts().empty());
	EXPECT_EQ(warnings.lines(), std::vector<std::wstring>{ L"DoABC block \"main\" skipped; ABC byte code is not run" });
}

TEST(ControlTagTest, NestedSpriteTimelineWithClipEvents)
{
	for (uint8_t version : { 5, 6 })
	{
		SwfBits sprite;
		sprite.u16(8);
		sprite.u16(2);
		// The sprite's own data holds no version, so its nested clip actions have to be read in
		// the layout of the enclosing movie's version.
		sprite.bytes(placeWithClipActions(version, 1, { { 1, actions({ 0x06 }) }, { 2, actions({ 0x07 }) } }));
		sprite.bytes(tag(12, actions({ 0x07 })));
		// Ends the sprite's frame 0; the label and the removal after it belong to frame 1.
		sprite.bytes(tag(1, {}));
		sprite.bytes(tag(43, { 'e', 'n', 'd', 0 }));
		sprite.bytes(tag(28, { 1, 0 }));
		sprite.bytes(tag(1, {}));
		sprite.bytes(tag(0, {}));
		Ref<FlashMovie> movie = readTags({ tag(39, sprite.data()), tag(26, { 0x02, 1, 0, 8, 0 }) }, version);
		ASSERT_TRUE(movie);
		FlashSprite* clip = checkedCast<FlashSprite>(movie->getCharacter(8));
		ASSERT_TRUE(clip);
		ASSERT_EQ(clip->getFrameCount(), 2u);
		const Place& inner = clip->getFrame(0)->getPlaceObjects().at(1);
		ASSERT_EQ(inner.events.size(), 2u);
		EXPECT_EQ(inner.events[1].eventMask, 2u);
		EXPECT_EQ(clip->getFrame(0)->getActionScripts().size(), 1u);
		EXPECT_EQ(clip->getFrame(1)->getLabel(), L"end");
		EXPECT_EQ(clip->getFrame(1)->getRemoveObjects().count(1), 1u);
		EXPECT_EQ(clip->findFrame(L"End"), 1);
		// Depth 1 is used both here and inside the sprite. The outer entry must still hold
		// character 8, so the two timelines keep separate records.
		EXPECT_EQ(firstFrame(movie)->getPlaceObjects().at(1).characterId, 8);
	}
}
