/*
 * Flattens text records into a list of glyphs that each carry their own font, position, height and
 * colour. Style records change the running state, and glyph records use it.
 */
#include "Flash/FlashText.h"
#include "Flash/FlashTextInstance.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashText", FlashText, FlashCharacter)

FlashText::FlashText(uint16_t id, const SwfRect& textBounds, const Matrix33& textMatrix)
:	FlashCharacter(id)
,	m_textBounds(textBounds)
,	m_textMatrix(textMatrix)
{
}

bool FlashText::create(const std::vector<const SwfTextRecord*>& textRecords)
{
	// This state outlives each record: a style changes only the fields it has, and glyphs before
	// any style get these defaults.
	uint16_t fontId = 0;
	int16_t x = 0;
	int16_t y = 0;
	int16_t height = 0;
	SwfColor color{ 255, 255, 255, 255 };

	for (const SwfTextRecord* record : textRecords)
	{
		if (record->isStyle)
		{
			const SwfTextStyleRecord& style = record->style;
			if (style.hasFont)
			{
				fontId = style.fontId;
				height = int16_t(style.textHeight);
			}
			if (style.hasColor)
				color = style.color;
			if (style.hasXOffset)
				x = style.xOffset;
			if (style.hasYOffset)
				y = style.yOffset;
			continue;
		}
		for (uint32_t i = 0; i < record->glyph.glyphCount; ++i)
		{
			const SwfGlyphEntry& entry = record->glyph.glyphEntries[i];
			// Stored before the advance is added: from x 100, advances 50 and 60 place glyphs at
			// 100 and 150, and the next record goes on at 210.
			m_glyphs.push_back(TextGlyph{ fontId, x, y, height, color, entry.glyphIndex });
			// Positions are 16-bit: they wrap as the stored text's do.
			x = int16_t(uint16_t(uint32_t(int32_t(x)) + uint32_t(entry.glyphAdvance)));
		}
	}
	return true;
}

Ref<FlashCharacterInstance> FlashText::createInstance(ActionContext* context, FlashCharacterInstance* parent)
{
	return Ref<FlashCharacterInstance>(new FlashTextInstance(context, parent, this));
}

}
