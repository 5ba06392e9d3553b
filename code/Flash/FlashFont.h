/*
 * Declares the font that text measuring and drawing share: outlines, metrics and code table,
 * indexed in parallel by glyph. Call one of the two create forms before any lookup. The short form
 * fills only the outlines and sets twips; the long form runs the short one and then copies in the
 * tables and the coordinate type.
 */
#pragma once

#include <cstdint>
#include <vector>
#include "Core/Memory/AlignedArray.h"
#include "Core/RefArray.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/FlashShape.h"
#include "Flash/SwfTypes.h"

namespace korvane::flash
{

/*! An embedded font: one outline per glyph and, from DefineFont2 and 3, the layout tables and
 * the character code of every glyph. Lookups by glyph index are bounded; a code the font lacks
 * maps to glyph 0.
 */
class FlashFont : public ActionObject
{
	KORVANE_RTTI_CLASS;

public:
	enum CoordinateType : int32_t
	{
		CtTwips = 0,
		CtEMSquare = 1	// DefineFont3: twenty times finer
	};

	FlashFont();

	bool create(const std::vector<const SwfShape*>& glyphShapes);

	bool create(const std::vector<const SwfShape*>& glyphShapes, int16_t ascent, int16_t descent, int16_t leading,
		const AlignedArray<int16_t>& advanceTable, const AlignedArray<SwfRect>& boundsTable,
		const AlignedArray<KerningRecord>& kerningRecords, const AlignedArray<uint16_t>& codeTable, int32_t coordinateType);

	// Counts outlines only; the advance, bounds and code tables have sizes of their own.
	uint32_t getGlyphCount() const { return m_shapes.size(); }

	FlashShape* getShape(uint32_t glyphIndex) const;

	int16_t getAdvance(uint32_t glyphIndex) const;

	// Null when the index is past the table; otherwise points into the font's own table, so it
	// must not be kept across another create.
	const SwfRect* getBounds(uint32_t glyphIndex) const;

	uint32_t lookupIndex(uint16_t code) const;

	// Order matters: the pair is (left, right). Null when the font has no record for it, which
	// means no adjustment.
	const KerningRecord* lookupKerningRecord(uint16_t leftCode, uint16_t rightCode) const;

	int32_t getCoordinateType() const { return m_coordinateType; }

	int16_t getAscent() const { return m_ascent; }

	int16_t getDescent() const { return m_descent; }

	int16_t getLeading() const { return m_leading; }

	const AlignedArray<int16_t>& getAdvanceTable() const { return m_advanceTable; }

	const AlignedArray<SwfRect>& getBoundsTable() const { return m_boundsTable; }

	const AlignedArray<KerningRecord>& getKerningRecords() const { return m_kerningRecords; }

	const AlignedArray<uint16_t>& getCodeTable() const { return m_codeTable; }

private:
	RefArray<FlashShape> m_shapes;
	int16_t m_ascent = 0;
	int16_t m_descent = 0;
	int16_t m_leading = 0;
	AlignedArray<int16_t> m_advanceTable;
	AlignedArray<SwfRect> m_boundsTable;
	AlignedArray<KerningRecord> m_kerningRecords;
	AlignedArray<uint16_t> m_codeTable;
	// Tells the reader of the advances which scale to use; see FlashEditInstance::getTextExtents.
	int32_t m_coordinateType = CtTwips;
};

}
