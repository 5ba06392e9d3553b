/*
 * Checks the SWF reader record by record, from single rectangles up to whole shapes, morph styles
 * and action blocks. A test packs bytes by hand or with the writer helpers, puts a ReaderOver on
 * them, reads the record back and compares its fields. Many then check the stream position,
 * because records follow each other without separators and one bit too many or too few would spoil
 * the next. Hand-packed bytes tie the reader to the format itself, where writer and reader could
 * otherwise share a mistake. Failing input is checked by its null or false result and its log
 * line.
 */
#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Flash/FlashTag.h"
#include "SwfTestSupport.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

namespace
{

// Offset in whole bytes. A byte of which only some bits were read counts as used, so a seven-bit
// record ends at 1.
int32_t positionOf(ReaderOver& r)
{
	return r.swf->getStream()->tell();
}

}

// The frame size every SWF tutorial shows: 550 x 400 pixels as a 15-bit RECT.
TEST(SwfRecordTest, WriterMatchesTheKnownHeaderRect)
{
	// The sizes are in twips, twenty to a pixel: 550 * 20 = 11000 and 400 * 20 = 8000. 11000 needs
	// 14 bits and a sign bit, so the record takes 5 + 4 * 15 = 65 bits, which is nine bytes.
	SwfBits b;
	rect(b, 0, 11000, 0, 8000);
	EXPECT_EQ(b.data(), (Bytes{ 0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00 }));

	ReaderOver r(b.data());
	const SwfRect* read = r.swf->readRect();
	ASSERT_TRUE(read);
	// The reader keeps twips and orders the fields as left, top, right, bottom, whereas rect()
	// takes both x values before both y values.
	EXPECT_EQ(*read, (SwfRect{ 0.0f, 0.0f, 11000.0f, 8000.0f }));
	EXPECT_EQ(positionOf(r), 9);
}

TEST(SwfRecordTest, RectOfZeroBitsTakesOneByte)
{
	// The top five bits of 0x07 give a width of 0, so the four sides take no bits and are 0. The
	// three set bits after them are padding, and 0xAB must stay unread.
	ReaderOver r(Bytes{ 0x07, 0xAB });
	const SwfRect* read = r.swf->readRect();
	ASSERT_TRUE(read);
	EXPECT_EQ(*read, (SwfRect{}));
	EXPECT_EQ(positionOf(r), 1);
}

TEST(SwfRecordTest, MatrixFields)
{
	{
		// No scale, no rotation, NTranslateBits 0: seven bits, identity.
		ReaderOver r(Bytes{ 0x01, 0xFF });
		const Matrix33* m = r.swf->readMatrix();
		ASSERT_TRUE(m);
		EXPECT_EQ(*m, Matrix33::identity());
		EXPECT_EQ(positionOf(r), 1);
	}
	{
		// Scale 2.0 and 0.5, rotate-skew -1.0 and 0.25 as 16.16 terms.
		Matrix m;
		m.scaleX = 0x20000;
		m.scaleY = 0x8000;
		m.rotate0 = -0x10000;
		m.rotate1 = 0x4000;
		// Translations are whole twips, not 16.16 terms, so -300 comes back as -300.0.
		m.translateX = -300;
		m.translateY = 1000;
		SwfBits b;
		matrix(b, m);
		ReaderOver r(b.data());
		const Matrix33* read = r.swf->readMatrix();
		ASSERT_TRUE(read);
		// Rows come first: scaleX, rotate1 and translateX make the first row, rotate0, scaleY and
		// translateY the second. All values are exact in a float, so they can be compared with ==.
		EXPECT_EQ(*read, Matrix33(2.0f, 0.25f, -300.0f, -1.0f, 0.5f, 1000.0f, 0.0f, 0.0f, 1.0f));
		EXPECT_EQ(positionOf(r), int32_t(b.data().size()));
	}
}

TEST(SwfRecordTest, MatrixHandPackedTranslation)
{
	// 0 (no scale) 0 (no rotate) 00101 (5 bits) 01010 (10) 10110 (-10) = 0000 1010 1010 1011 0xxx
	ReaderOver r(Bytes{ 0x0A, 0xAB, 0x00 });
	const Matrix33* m = r.swf->readMatrix();
	ASSERT_TRUE(m);
	// Elements 2 and 5 hold the x and y translation. The record has 17 bits, so its last bit alone
	// takes the third byte.
	EXPECT_EQ((*m)[2], 10.0f);
	EXPECT_EQ((*m)[5], -10.0f);
	EXPECT_EQ(positionOf(r), 3);
}

TEST(SwfRecordTest, ColorTransforms)
{
	{
		// Both flags are clear and the width is 0: the result must be the default transform, which
		// changes nothing.
		ReaderOver r(Bytes{ 0x00 });
		const SwfCxTransform* cx = r.swf->readCxTransform(false);
		ASSERT_TRUE(cx);
		EXPECT_EQ(*cx, SwfCxTransform{});
	}
	{
		CxForm form;
		form.hasAdd = true;
		// Terms are in 256ths: -256 / 256 = -1.0 and 255 / 256 = 0.99609375.
		form.add[0] = -256;
		form.add[1] = 255;
		SwfBits b;
		cxform(b, form, false);
		ReaderOver r(b.data());
		const SwfCxTransform* cx = r.swf->readCxTransform(false);
		ASSERT_TRUE(cx);
		EXPECT_EQ(cx->redAdd, -1.0f);
		EXPECT_EQ(cx->greenAdd, 0.99609375f);
		// Without multiply terms in the record the factors are 1, not 0, and without alpha in it
		// alpha stays unchanged.
		EXPECT_EQ(cx->redMul, 1.0f);
		EXPECT_EQ(cx->alphaMul, 1.0f);
		EXPECT_EQ(cx->alphaAdd, 0.0f);
	}
	{
		CxForm form;
		form.hasMult = true;
		form.hasAdd = true;
		// 128 / 256 = 0.5 and 64 / 256 = 0.25. The factors not set here keep the writer's default,
		// which reads back as 1.0.
		form.mult[0] = 128;
		form.mult[3] = 64;
		form.add[3] = -128;
		SwfBits b;
		cxform(b, form, true);
		ReaderOver r(b.data());
		const SwfCxTransform* cx = r.swf->readCxTransform(true);
		ASSERT_TRUE(cx);
		EXPECT_EQ(cx->redMul, 0.5f);
		EXPECT_EQ(cx->greenMul, 1.0f);
		EXPECT_EQ(cx->alphaMul, 0.25f);
		EXPECT_EQ(cx->alphaAdd, -0.5f);
	}
}

TEST(SwfRecordTest, TagHeaders)
{
	// The first two bytes are a little-endian word with the code above the low six bits and the
	// length in them: 0x0045 = 1 * 64 + 5. A length of 63 means that a 32-bit length follows:
	// 0x06BF = 26 * 64 + 63, then 0x2710 = 10000. The first case uses the long form for a length
	// that would fit the short one, which the reader must accept too.
	struct Case
	{
		Bytes bytes;
		uint8_t code;
		int32_t length;
	} cases[] = {
		{ { 0x3F, 0x00, 0x05, 0x00, 0x00, 0x00 }, 0, 5 },
		{ { 0x45, 0x00 }, 1, 5 },
		{ { 0xBF, 0x06, 0x10, 0x27, 0x00, 0x00 }, 26, 10000 },
		// Code 300 is seen as its low 8 bits.
		{ { 0x02, 0x4B }, 300 & 0xFF, 2 },
	};
	for (const Case& c : cases)
	{
		ReaderOver r(c.bytes);
		const SwfTagHeader* header = r.swf->readTagHeader();
		ASSERT_TRUE(header);
		EXPECT_EQ(header->code, c.code);
		EXPECT_EQ(header->length, c.length);
	}
	// The writer picks the short form for five bytes of content.
	EXPECT_EQ(tag(1, Bytes(5)), (Bytes{ 0x45, 0x00, 0, 0, 0, 0, 0 }));
}

TEST(SwfRecordTest, FillStyleCountEscapeDependsOnTheShapeVersion)
{
	for (int32_t version : { 1, 2, 3 })
	{
		SwfBits b;
		// From version 3 on, a count byte of 255 announces a 16-bit count. Before that, 255 is the
		// count itself, and reading two more bytes would eat into the first fill style.
		b.u8(0xFF);
		if (version >= 3)
			b.u16(300);
		const uint32_t count = version >= 3 ? 300 : 255;
		for (uint32_t i = 0; i < count; ++i)
			fillStyle(b, Fill::solid({ uint8_t(i), 0, 0, 255 }), version);
		// The line style count has the escape in all three versions, here for a count of only 2.
		b.u8(0xFF);
		b.u16(2);
		lineStyle(b, Line{ 40, { 1, 2, 3, 255 } }, version);
		lineStyle(b, Line{ 60, { 4, 5, 6, 255 } }, version);
		// The widths of fill and line indices, four bits each, close the styles and fill one byte.
		b.ub(9, 4);
		b.ub(2, 4);
		ReaderOver r(b.data());
		const SwfStyles* styles = r.swf->readStyles(version);
		ASSERT_TRUE(styles);
		EXPECT_EQ(styles->fillStyleCount, count);
		// The last style shows that none was skipped. Red wraps at 256: for 300 styles it is 299 -
		// 256 = 43.
		EXPECT_EQ(styles->fillStyles[count - 1].color.red, uint8_t(count - 1));
		ASSERT_EQ(styles->lineStyleCount, 2);
		EXPECT_EQ(styles->lineStyles[1].width, 60);
		EXPECT_EQ(styles->lineStyles[1].color, (SwfColor{ 4, 5, 6, 255 }));
		EXPECT_EQ(styles->numFillBits, 9);
		EXPECT_EQ(styles->numLineBits, 2);
		EXPECT_EQ(positionOf(r), int32_t(b.data().size()));
	}
}

TEST(SwfRecordTest, FillStyleKinds)
{
	Matrix m;
	m.translateX = 100;
	const std::vector<GradientStop> stops{ { 0, { 255, 0, 0, 128 } }, { 255, { 0, 0, 255, 255 } } };
	Fill focal = Fill::gradient(0x13, m, stops);
	// The focal point is in 256ths as well: -128 / 256 = -0.5.
	focal.focal = -128;
	const Fill fills[] = { Fill::solid({ 1, 2, 3, 4 }), Fill::gradient(0x10, m, stops), Fill::gradient(0x12, m, stops), focal,
		Fill::bitmap(0x41, 7, m) };
	for (const Fill& fill : fills)
	{
		SwfBits b;
		fillStyle(b, fill, 3);
		ReaderOver r(b.data());
		const SwfFillStyle* read = r.swf->readFillStyle(3);
		ASSERT_TRUE(read);
		EXPECT_EQ(read->type, fill.type);
		EXPECT_EQ(positionOf(r), int32_t(b.data().size()));
		// The type decides which fields hold data, so each kind is checked only by its own.
		if (fill.type == 0)
			EXPECT_EQ(read->color, (SwfColor{ 1, 2, 3, 4 }));
		else if (fill.type == 0x41)
		{
			EXPECT_EQ(read->bitmapId, 7);
			EXPECT_EQ(read->bitmapMatrix[2], 100.0f);
		}
		else
		{
			EXPECT_EQ(read->gradientMatrix[2], 100.0f);
			ASSERT_EQ(read->gradient.count, 2);
			EXPECT_EQ(read->gradient.records[0].color, (SwfColor{ 255, 0, 0, 128 }));
			EXPECT_EQ(read->gradient.records[1].ratio, 255);
			// Only type 0x13 has a focal point in its bytes; for the other gradients it reads as
			// 0.
			EXPECT_EQ(read->gradient.focalPoint, fill.type == 0x13 ? -0.5f : 0.0f);
		}
	}

	korvane::test::LogCapture errors;
	// 0x20 is none of the kinds the reader knows; the log line gives it in decimal as 32.
	ReaderOver r(Bytes{ 0x20, 0, 0, 0 });
	EXPECT_FALSE(r.swf->readFillStyle(3));
	EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"Invalid fill type (32)" });
}

TEST(SwfRecordTest, GradientOfFifteenStopsIgnoresSpreadAndInterpolation)
{
	SwfBits b;
	// Two bits, two bits and the count share the byte 0xDF. Taking the whole byte as the count
	// would give 223 stops instead of 15.
	b.ub(3, 2);
	b.ub(1, 2);
	b.ub(15, 4);
	for (int i = 0; i < 15; ++i)
	{
		b.u8(uint32_t(i * 17));
		rgb(b, { uint8_t(i), 0, 0 });
	}
	ReaderOver r(b.data());
	const SwfGradient* g = r.swf->readGradient(1);
	ASSERT_TRUE(g);
	ASSERT_EQ(g->count, 15);
	EXPECT_EQ(g->records[14].ratio, 238);
	// Version 1 colours have no alpha in the file, so it reads as 255.
	EXPECT_EQ(g->records[14].color, (SwfColor{ 14, 0, 0, 255 }));
}

TEST(SwfRecordTest, LineStyle2TakesItsColourFromASolidFill)
{
	Line line;
	line.width = 33;
	line.joinStyle = 2;
	line.hasFill = true;
	line.fill = Fill::solid({ 9, 8, 7, 6 });
	SwfBits b;
	lineStyle(b, line, 4);
	Line plain{ 44, { 1, 1, 1, 1 } };
	lineStyle(b, plain, 4);
	ReaderOver r(b.data());
	const SwfLineStyle* first = r.swf->readLineStyle(4);
	// The second style begins right where the first ends, so a wrong length for the fill would
	// garble it. The first result is still used afterwards, so this read must not overwrite it.
	const SwfLineStyle* second = r.swf->readLineStyle(4);
	ASSERT_TRUE(first && second);
	EXPECT_EQ(first->width, 33);
	EXPECT_EQ(first->color, (SwfColor{ 9, 8, 7, 6 }));
	EXPECT_EQ(second->color, (SwfColor{ 1, 1, 1, 1 }));
	EXPECT_EQ(positionOf(r), int32_t(b.data().size()));
}

TEST(SwfRecordTest, ShapeRecordsOfEveryKind)
{
	SwfBits b;
	int32_t fillBits = 0, lineBits = 0;
	// The writer hands back the index widths, which ShapeRecords needs to write style indices as
	// the reader will expect them.
	styles(b, { Fill::solid({}), Fill::solid({}) }, { Line{} }, 2, fillBits, lineBits);
	ShapeRecords records(b, fillBits, lineBits, 2);
	ShapeRecords::Change change;
	change.move = true;
	change.x = -40;
	change.y = 70;
	change.fill1 = 2;
	change.line = 1;
	records.change(change);
	// A vertical, a horizontal and a general line, since the first two leave out the delta that is
	// 0.
	records.line(0, 50);
	records.line(-25, 0);
	records.line(3, -4);
	records.curve(50, 50, 50, -50);
	ShapeRecords::Change fresh;
	// New styles in the middle of a shape bring new index widths. Four fills need three bits, for
	// index 4 is 100 in binary.
	fresh.newStyles = true;
	fresh.fills = { Fill::solid({}), Fill::solid({}), Fill::solid({}), Fill::solid({}) };
	fresh.fill0 = 3;
	records.change(fresh);
	records.end();

	ReaderOver r(b.data());
	SwfStyles* read = nullptr;
	SwfShapeRecord* list = nullptr;
	uint16_t count = 0;
	ASSERT_TRUE(r.swf->readShapeWithStyle(2, read, list, count));
	// Two style changes, three lines and a curve; the end record is not counted.
	ASSERT_EQ(count, 6);
	EXPECT_FALSE(list[0].isEdge);
	EXPECT_TRUE(list[0].styleChange.hasMoveTo);
	EXPECT_EQ(list[0].styleChange.moveDeltaX, -40);
	EXPECT_EQ(list[0].styleChange.moveDeltaY, 70);
	EXPECT_FALSE(list[0].styleChange.hasFillStyle0);
	EXPECT_EQ(list[0].styleChange.fillStyle1, 2u);
	EXPECT_EQ(list[0].styleChange.lineStyle, 1u);
	EXPECT_TRUE(list[1].edge.isStraight && !list[1].edge.isGeneral && list[1].edge.isVertical);
	EXPECT_EQ(list[1].edge.deltaX, 0);
	EXPECT_EQ(list[1].edge.deltaY, 50);
	EXPECT_TRUE(!list[2].edge.isGeneral && !list[2].edge.isVertical);
	EXPECT_EQ(list[2].edge.deltaX, -25);
	EXPECT_TRUE(list[3].edge.isGeneral);
	EXPECT_EQ(list[3].edge.deltaY, -4);
	EXPECT_FALSE(list[4].edge.isStraight);
	// The second pair given to curve() is the anchor, so its y is -50 while the control point's is
	// 50.
	EXPECT_EQ(list[4].edge.anchorDeltaY, -50);
	ASSERT_TRUE(list[5].styleChange.hasNewStyles);
	EXPECT_EQ(list[5].styleChange.newStyles->fillStyleCount, 4);
	// Read with the new styles' three fill bits.
	EXPECT_EQ(list[5].styleChange.fillStyle0, 3u);
	// The widths from the new styles also replace those in the shape's first styles.
	EXPECT_EQ(read->numFillBits, 3);
	EXPECT_EQ(positionOf(r), int32_t(b.data().size()));
}

TEST(SwfRecordTest, StyleIndexWithoutBitsReadsNothing)
{
	// Style change with StateFillStyle0 while the fill bit count is 0, then the end record.
	SwfBits b;
	// Both index widths are 0.
	b.ub(0, 4);
	b.ub(0, 4);
	b.ub(0b000010, 6);
	// If the reader took even one bit for the index, it would no longer find this end record in
	// place.
	b.ub(0, 6);
	ReaderOver r(b.data());
	const SwfShape* shape = r.swf->readShape(0);
	ASSERT_TRUE(shape);
	ASSERT_EQ(shape->recordCount, 1);
	EXPECT_TRUE(shape->records[0].styleChange.hasFillStyle0);
	EXPECT_EQ(shape->records[0].styleChange.fillStyle0, 0u);
}

TEST(SwfRecordTest, GlyphShapeOverItsRecordLimitFails)
{
	SwfBits b;
	b.ub(0, 8);
	ShapeRecords records(b, 0, 0, 0);
	// One record more than the limit of 256, before the end record is reached.
	for (int i = 0; i < 257; ++i)
		records.line(1, 1);
	records.end();
	korvane::test::LogCapture errors;
	ReaderOver r(b.data());
	EXPECT_FALSE(r.swf->readShape(0));
	EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"SWF shape failed; more than 256 records" });
}

TEST(SwfRecordTest, TextRecords)
{
	SwfBits b;
	// Style record: font, colour, x and y.
	b.ub(1, 1);
	b.ub(0, 3);
	// All four flags are set. The text height is written last, after both offsets, though it
	// belongs to the font.
	b.ub(0b1111, 4);
	b.u16(3);
	rgba(b, { 10, 20, 30, 40 });
	b.s16(-100);
	b.s16(200);
	b.u16(240);
	// 127 glyphs of 5-bit index and 6-bit advance.
	b.ub(0, 1);
	// 127 is the most that the seven-bit count can hold.
	b.ub(127, 7);
	for (int i = 0; i < 127; ++i)
	{
		b.ub(uint32_t(i % 32), 5);
		b.sb(-3, 6);
	}
	// 127 * 11 = 1397 bits end five bits into a byte. The next record starts on a whole byte, so
	// the last three bits are padding.
	b.align();
	// A GlyphCount byte of 128 is a style record with no fields.
	b.u8(0x80);
	b.u8(0);

	ReaderOver r(b.data());
	// The arguments are index bits, advance bits and text version; version 2 has alpha in its
	// colours.
	const SwfTextRecord* style = r.swf->readTextRecord(5, 6, 2);
	const SwfTextRecord* glyphs = r.swf->readTextRecord(5, 6, 2);
	const SwfTextRecord* empty = r.swf->readTextRecord(5, 6, 2);
	const SwfTextRecord* end = r.swf->readTextRecord(5, 6, 2);
	ASSERT_TRUE(style && glyphs && empty && end);
	ASSERT_TRUE(style->isStyle);
	EXPECT_EQ(style->style.fontId, 3);
	EXPECT_EQ(style->style.color, (SwfColor{ 10, 20, 30, 40 }));
	EXPECT_EQ(style->style.xOffset, -100);
	EXPECT_EQ(style->style.yOffset, 200);
	EXPECT_EQ(style->style.textHeight, 240);
	ASSERT_FALSE(glyphs->isStyle);
	ASSERT_EQ(glyphs->glyph.glyphCount, 127);
	EXPECT_EQ(glyphs->glyph.glyphEntries[126].glyphIndex, 126u % 32);
	EXPECT_EQ(glyphs->glyph.glyphEntries[126].glyphAdvance, -3);
	EXPECT_TRUE(empty->isStyle);
	EXPECT_FALSE(empty->style.hasFont);
	EXPECT_FALSE(end->isStyle);
	// A zero byte reads as a glyph record without glyphs, which ends the text.
	EXPECT_EQ(end->glyph.glyphCount, 0);
	EXPECT_EQ(positionOf(r), int32_t(b.data().size()));
}

TEST(SwfRecordTest, KerningRecords)
{
	// A narrow record has one-byte codes and takes four bytes, a wide one has 16-bit codes and
	// takes six. Words are little-endian and the adjustment is signed: F6 FF is 0xFFF6, or -10.
	ReaderOver r(Bytes{ 'A', 'V', 0xF6, 0xFF, 0x34, 0x12, 0x78, 0x56, 0x10, 0x00 });
	const KerningRecord* narrow = r.swf->readKerningRecord(false);
	const KerningRecord* wide = r.swf->readKerningRecord(true);
	ASSERT_TRUE(narrow && wide);
	EXPECT_EQ(narrow->code1, 'A');
	EXPECT_EQ(narrow->code2, 'V');
	EXPECT_EQ(narrow->adjustment, -10);
	EXPECT_EQ(wide->code1, 0x1234);
	EXPECT_EQ(wide->code2, 0x5678);
	EXPECT_EQ(wide->adjustment, 16);
}

TEST(SwfRecordTest, FiltersAreReadPastByKind)
{
	// Sizes of each filter's fields after its id byte, from the format's tables.
	struct Case
	{
		uint8_t id;
		size_t size;
	} cases[] = { { 0, 23 }, { 1, 9 }, { 2, 15 }, { 3, 27 }, { 6, 80 } };
	for (const Case& c : cases)
	{
		SwfBits b;
		b.u8(1);
		b.u8(c.id);
		b.bytes(Bytes(c.size, 0));
		// A byte beyond the filter that must stay unread: the expected position is the count byte,
		// the id byte and the fields.
		b.u8(0xEE);
		ReaderOver r(b.data());
		std::vector<SwfFilter*> filters;
		ASSERT_TRUE(r.swf->readFilterList(filters)) << int(c.id);
		EXPECT_EQ(positionOf(r), int32_t(2 + c.size)) << int(c.id);
	}
	{
		// Convolution: a 3 x 2 matrix.
		SwfBits b;
		b.u8(1);
		b.u8(5);
		b.u8(3);
		b.u8(2);
		// Divisor and bias take 8 bytes, the 3 * 2 floats 24, the default colour 4 and the flags
		// 1.
		b.bytes(Bytes(8 + 6 * 4 + 4 + 1, 0));
		ReaderOver r(b.data());
		std::vector<SwfFilter*> filters;
		ASSERT_TRUE(r.swf->readFilterList(filters));
		EXPECT_EQ(positionOf(r), int32_t(b.data().size()));
	}
	for (uint8_t id : { 4, 7 })
	{
		korvane::test::LogCapture errors;
		// The list holds two filters. The first, id 1 with its nine bytes, is well formed, yet the
		// unknown second one fails the whole list.
		ReaderOver r(Bytes{ 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, id, 0, 0 });
		std::vector<SwfFilter*> filters;
		EXPECT_FALSE(r.swf->readFilterList(filters));
		EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"Unknown filter type " + std::to_wstring(id) });
	}
}

TEST(SwfRecordTest, MorphStyles)
{
	SwfBits b;
	b.u8(3);
	b.u8(0x00);
	rgba(b, { 1, 2, 3, 4 });
	rgba(b, { 5, 6, 7, 8 });
	// A gradient stores both matrices first; then each stop gives start ratio and colour, end
	// ratio and colour. Stop 0 goes from ratio 0 to 10, stop 1 from 255 to 200.
	b.u8(0x12);
	matrix(b, Matrix{});
	Matrix end;
	end.translateX = 50;
	matrix(b, end);
	b.u8(2);
	b.u8(0);
	rgba(b, { 0, 0, 0, 255 });
	b.u8(10);
	rgba(b, { 0, 0, 0, 0 });
	b.u8(255);
	rgba(b, { 255, 255, 255, 255 });
	b.u8(200);
	rgba(b, { 9, 9, 9, 9 });
	b.u8(0x42);
	// The bitmap id is stored once and serves both ends of the morph.
	b.u16(12);
	matrix(b, Matrix{});
	matrix(b, Matrix{});
	// One MORPHLINESTYLE2 with a solid morph fill.
	b.u8(1);
	b.u16(20);
	b.u16(40);
	b.ub(0, 2);
	b.ub(0, 2);
	// The one set bit of these 16 says that a fill follows in place of the two line colours.
	b.ub(1, 1);
	b.ub(0, 11);
	b.u8(0x00);
	rgba(b, { 11, 12, 13, 14 });
	rgba(b, { 15, 16, 17, 18 });

	ReaderOver r(b.data());
	SwfStyles* start = nullptr;
	SwfStyles* finish = nullptr;
	ASSERT_TRUE(r.swf->readMorphStyles(start, finish, 2));
	ASSERT_EQ(start->fillStyleCount, 3);
	EXPECT_EQ(start->fillStyles[0].color, (SwfColor{ 1, 2, 3, 4 }));
	EXPECT_EQ(finish->fillStyles[0].color, (SwfColor{ 5, 6, 7, 8 }));
	EXPECT_EQ(finish->fillStyles[1].gradientMatrix[2], 50.0f);
	EXPECT_EQ(start->fillStyles[1].gradient.records[1].ratio, 255);
	EXPECT_EQ(finish->fillStyles[1].gradient.records[1].ratio, 200);
	EXPECT_EQ(finish->fillStyles[2].bitmapId, 12);
	ASSERT_EQ(finish->lineStyleCount, 1);
	EXPECT_EQ(start->lineStyles[0].width, 20);
	EXPECT_EQ(finish->lineStyles[0].width, 40);
	EXPECT_EQ(start->lineStyles[0].color, (SwfColor{ 11, 12, 13, 14 }));
	EXPECT_EQ(finish->lineStyles[0].color, (SwfColor{ 15, 16, 17, 18 }));
	EXPECT_EQ(positionOf(r), int32_t(b.data().size()));

	korvane::test::LogCapture errors;
	// Type 0x13 passes in readFillStyle(3), but a version 1 morph refuses it; 19 is 0x13 in
	// decimal.
	ReaderOver focal(Bytes{ 1, 0x13, 0, 0, 0, 0 });
	EXPECT_FALSE(focal.swf->readMorphStyles(start, finish, 1));
	EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"Invalid fill type (19)" });
}

TEST(SwfRecordTest, StringsAndActionBlocksEndAtTheTagEnd)
{
	ReaderOver r(Bytes{ 'a', 'b', 'c', 'd', 'e', 'f', 0 });
	// The string's own zero lies at offset 6, beyond the tag end, so the string stops after three
	// characters.
	r.swf->setTagEnd(3);
	EXPECT_EQ(r.swf->readString(), "abc");

	// Push (0x96) of length 4, cut by the tag end after two of its bytes.
	ReaderOver actionsReader(Bytes{ 0x07, 0x96, 0x04, 0x00, 0x01, 0x02, 0x03, 0x04, 0x00 });
	actionsReader.swf->setTagEnd(6);
	Ref<ActionScript> cut = readActionScript(actionsReader.swf);
	ASSERT_TRUE(cut);
	// The last zero is added by the reader, since the stream has 0x03 at that offset. The code
	// thus still ends with an end action.
	EXPECT_EQ(Bytes(cut->getCode(), cut->getCode() + cut->getSize()), (Bytes{ 0x07, 0x96, 0x04, 0x00, 0x01, 0x02, 0x00 }));

	// The zero at offset 3 is the high byte of the push length, not the end action. The reader
	// must step over whole actions to find the real end at offset 5, and leaves 0x99 unread.
	ReaderOver whole(Bytes{ 0x07, 0x96, 0x01, 0x00, 0x05, 0x00, 0x99 });
	Ref<ActionScript> block = readActionScript(whole.swf);
	EXPECT_EQ(Bytes(block->getCode(), block->getCode() + block->getSize()), (Bytes{ 0x07, 0x96, 0x01, 0x00, 0x05, 0x00 }));
	EXPECT_EQ(positionOf(whole), 6);
}
