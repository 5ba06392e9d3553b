/*
 * Decodes one text or kerning record per call from the shared bit reader into pool memory. A text
 * record's first bit chooses between a style change and a run of glyphs. Null means an allocation
 * or colour read failed, possibly mid-record.
 */
#include "Flash/SwfReader.h"


// SwfReader: text records and kerning records.

namespace korvane::flash
{

SwfTextRecord* SwfReader::readTextRecord(uint32_t glyphBits, uint32_t advanceBits, int32_t textVersion)
{
	SwfTextRecord* record = alloc<SwfTextRecord>();
	if (!record)
		return nullptr;
	record->isStyle = m_bitReader->readBit();
	if (record->isStyle)
	{
		SwfTextStyleRecord& style = record->style;
		style = SwfTextStyleRecord{};
		// The kind bit, these three skipped bits and the four flags fill one byte.
		m_bitReader->readUnsigned(3);
		style.hasFont = m_bitReader->readBit();
		style.hasColor = m_bitReader->readBit();
		style.hasYOffset = m_bitReader->readBit();
		style.hasXOffset = m_bitReader->readBit();
		m_bitReader->alignByte();
		if (style.hasFont)
			style.fontId = m_bitReader->readUInt16();
		if (style.hasColor)
		{
			const SwfColor* color = textVersion == 2 ? readRgba() : readRgb();
			if (!color)
				return nullptr;
			style.color = *color;
		}
		// Unlike the flags, x comes before y here, and the height comes last although hasFont
		// governs it.
		if (style.hasXOffset)
			style.xOffset = m_bitReader->readInt16();
		if (style.hasYOffset)
			style.yOffset = m_bitReader->readInt16();
		if (style.hasFont)
			style.textHeight = m_bitReader->readUInt16();
	}
	else
	{
		SwfTextGlyphRecord& glyph = record->glyph;
		glyph = SwfTextGlyphRecord{};
		glyph.glyphCount = uint8_t(m_bitReader->readUnsigned(7));
		glyph.glyphEntries = alloc<SwfGlyphEntry>(glyph.glyphCount);
		if (!glyph.glyphEntries)
			return nullptr;
		for (uint32_t i = 0; i < glyph.glyphCount; ++i)
		{
			glyph.glyphEntries[i].glyphIndex = m_bitReader->readUnsigned(int32_t(glyphBits));
			glyph.glyphEntries[i].glyphAdvance = m_bitReader->readSigned(int32_t(advanceBits));
		}
	}
	// Entries are packed without padding: after the leading byte, three of 5 + 7 bits end at bit
	// 44, so 4 bits are skipped.
	m_bitReader->alignByte();
	return record;
}

KerningRecord* SwfReader::readKerningRecord(bool wideCodes)
{
	KerningRecord* record = alloc<KerningRecord>();
	if (!record)
		return nullptr;
	if (wideCodes)
	{
		record->code1 = m_bitReader->readUInt16();
		record->code2 = m_bitReader->readUInt16();
	}
	else
	{
		// One-byte codes widen into the same 16-bit fields.
		record->code1 = m_bitReader->readUInt8();
		record->code2 = m_bitReader->readUInt8();
	}
	record->adjustment = m_bitReader->readInt16();
	return record;
}

}
