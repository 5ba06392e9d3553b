/*
 * Builds font and edit-text definition tags by filling a SwfBits buffer and passing it to tag(),
 * which adds the record header. A font packs each glyph into a byte block of its own first,
 * because the offset table that precedes the shapes needs their sizes. Outlines and bounds both
 * come from boxesOf, so they agree.
 */
#include "Tools/Swf/SwfTextWriter.h"

#include <algorithm>

namespace korvane::swf
{

namespace
{

// Explicit boxes win over the size. With neither, the list is empty and the glyph's shape holds
// only its end record.
std::vector<GlyphBox> boxesOf(const FontGlyph& glyph)
{
	if (!glyph.boxes.empty() || glyph.size <= 0)
		return glyph.boxes;
	return { { 0, 0, glyph.size, glyph.size } };
}

}

Bytes defineFont(uint16_t id, const std::vector<FontGlyph>& glyphs, const std::vector<FontKerning>& kerning, int32_t version,
	const std::string& name)
{
	// Each glyph its boxes, filled, in its own bit-packed shape.
	std::vector<Bytes> shapes;
	for (const FontGlyph& glyph : glyphs)
	{
		SwfBits s;
		// The shape opens with its index widths, one fill bit and no line bits; the ShapeRecords
		// below must be given the same two numbers.
		s.ub(1, 4);
		s.ub(0, 4);
		ShapeRecords records(s, 1, 0, 0);
		bool first = true;
		for (const GlyphBox& box : boxesOf(glyph))
		{
			ShapeRecords::Change start;
			start.move = true;
			start.x = box.xmin;
			start.y = box.ymin;
			// The fill stays selected for the following records, so only the first box sets it.
			if (first)
				start.fill1 = 1;
			first = false;
			records.change(start);
			records.line(box.xmax - box.xmin, 0);
			records.line(0, box.ymax - box.ymin);
			records.line(box.xmin - box.xmax, 0);
			records.line(0, box.ymin - box.ymax);
		}
		records.end();
		shapes.push_back(s.data());
	}

	SwfBits f;
	f.u16(id);
	f.u8(0x80 | 0x08 | 0x04);	// layout, wide offsets, wide codes
	f.u8(1);
	f.u8(uint32_t(name.size()));
	f.bytes(Bytes(name.begin(), name.end()));
	f.u16(uint32_t(glyphs.size()));
	// Offsets count from the start of the offset table, which has one entry per glyph and one for
	// the code table. Two shapes of 10 and 12 bytes give 12, 22 and finally 34.
	uint32_t offset = uint32_t(4 * (glyphs.size() + 1));
	for (const Bytes& shape : shapes)
	{
		f.u32(offset);
		offset += uint32_t(shape.size());
	}
	f.u32(offset);
	for (const Bytes& shape : shapes)
		f.bytes(shape);
	for (const FontGlyph& glyph : glyphs)
		f.u16(glyph.code);
	f.s16(900);
	f.s16(200);
	f.s16(0);
	for (const FontGlyph& glyph : glyphs)
		f.s16(glyph.advance);
	for (const FontGlyph& glyph : glyphs)
	{
		const std::vector<GlyphBox> boxes = boxesOf(glyph);
		// Starting from the first box rather than from zeros keeps the origin out of the bounds of
		// a glyph that lies away from it.
		GlyphBox bounds = boxes.empty() ? GlyphBox{ 0, 0, 0, 0 } : boxes.front();
		for (const GlyphBox& box : boxes)
		{
			bounds.xmin = std::min(bounds.xmin, box.xmin);
			bounds.ymin = std::min(bounds.ymin, box.ymin);
			bounds.xmax = std::max(bounds.xmax, box.xmax);
			bounds.ymax = std::max(bounds.ymax, box.ymax);
		}
		rect(f, bounds.xmin, bounds.xmax, bounds.ymin, bounds.ymax);
	}
	f.u16(uint32_t(kerning.size()));
	for (const FontKerning& pair : kerning)
	{
		f.u16(pair.code1);
		f.u16(pair.code2);
		f.s16(pair.adjustment);
	}
	return tag(version == 3 ? 75 : 48, f.data());
}

Bytes defineEditText(const EditTextTag& edit)
{
	SwfBits b;
	b.u16(edit.id);
	rect(b, edit.xmin, edit.xmax, edit.ymin, edit.ymax);
	// Each flag announces a field written further down, so a flag and its field must change
	// together.
	b.u8((edit.text ? 0x80 : 0) | (edit.wordWrap ? 0x40 : 0) | (edit.color ? 0x04 : 0) | (edit.maxLength ? 0x02 : 0) | (edit.fontId ? 0x01 : 0));
	b.u8((edit.align ? 0x20 : 0) | (edit.html ? 0x02 : 0));
	// The height travels with the font id; without a font it is not written.
	if (edit.fontId)
	{
		b.u16(*edit.fontId);
		b.u16(edit.fontHeight);
	}
	if (edit.color)
		rgba(b, *edit.color);
	if (edit.maxLength)
		b.u16(*edit.maxLength);
	// The margins count only when an alignment is set. Indent and leading are written as 0.
	if (edit.align)
	{
		b.u8(*edit.align);
		b.u16(edit.leftMargin);
		b.u16(edit.rightMargin);
		b.u16(0);
		b.s16(0);
	}
	b.string(edit.variableName);
	if (edit.text)
		b.string(*edit.text);
	return tag(37, b.data());
}

}
