/*
 * Builds a font from glyph outlines and answers lookups in its tables. Text code first turns a
 * character code into a glyph index with lookupIndex, then uses that index for the advance, bounds
 * or shape; kerning is looked up by the two character codes instead.
 */
#include "Flash/FlashFont.h"

#include "Flash/Action/Classes/AsObject.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashFont", FlashFont, ActionObject)

FlashFont::FlashFont()
:	ActionObject(AsObject::getInstance())
{
}

bool FlashFont::create(const std::vector<const SwfShape*>& glyphShapes)
{
	// Clears the outlines first, so a failure on a later glyph leaves the ones converted before it
	// in place.
	m_shapes.clear();
	for (const SwfShape* glyphShape : glyphShapes)
	{
		Ref<FlashShape> shape = new FlashShape(0);
		if (!shape->create(*glyphShape))
			return false;
		m_shapes.push_back(shape);
	}
	m_coordinateType = CtTwips;
	return true;
}

bool FlashFont::create(const std::vector<const SwfShape*>& glyphShapes, int16_t ascent, int16_t descent, int16_t leading,
	const AlignedArray<int16_t>& advanceTable, const AlignedArray<SwfRect>& boundsTable,
	const AlignedArray<KerningRecord>& kerningRecords, const AlignedArray<uint16_t>& codeTable, int32_t coordinateType)
{
	// Must come before the assignments below, since the short form resets the coordinate type to
	// twips.
	if (!create(glyphShapes))
		return false;
	m_ascent = ascent;
	m_descent = descent;
	m_leading = leading;
	m_advanceTable = advanceTable;
	m_boundsTable = boundsTable;
	m_kerningRecords = kerningRecords;
	m_codeTable = codeTable;
	m_coordinateType = coordinateType;
	return true;
}

FlashShape* FlashFont::getShape(uint32_t glyphIndex) const
{
	return glyphIndex < m_shapes.size() ? m_shapes[glyphIndex] : nullptr;
}

int16_t FlashFont::getAdvance(uint32_t glyphIndex) const
{
	// The table is checked by its own size, so a font created without layout tables gives 0 for
	// any glyph.
	return glyphIndex < m_advanceTable.size() ? m_advanceTable[glyphIndex] : int16_t(0);
}

const SwfRect* FlashFont::getBounds(uint32_t glyphIndex) const
{
	return glyphIndex < m_boundsTable.size() ? &m_boundsTable[glyphIndex] : nullptr;
}

uint32_t FlashFont::lookupIndex(uint16_t code) const
{
	// A linear search in table order; with a duplicate code the first entry wins.
	for (uint32_t i = 0; i < m_codeTable.size(); ++i)
	{
		if (m_codeTable[i] == code)
			return i;
	}
	// The same result as a match on the first entry, so callers cannot tell the two apart.
	return 0;
}

const KerningRecord* FlashFont::lookupKerningRecord(uint16_t leftCode, uint16_t rightCode) const
{
	for (uint32_t i = 0; i < m_kerningRecords.size(); ++i)
	{
		const KerningRecord& record = m_kerningRecords[i];
		if (record.code1 == leftCode && record.code2 == rightCode)
			return &record;
	}
	return nullptr;
}

}
