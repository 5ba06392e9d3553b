/*
 * Reads the text's bounds and matrix, then gathers style and glyph records until the closing one,
 * and hands them all to FlashText::create.
 */
#include "Flash/FlashTagDefineText.h"

#include <vector>
#include "Flash/FlashText.h"
#include "Flash/SwfReader.h"

namespace korvane::flash
{

FlashTagDefineText::FlashTagDefineText(int32_t version)
:	m_version(version)
{
}

bool FlashTagDefineText::read(SwfReader* swf, ReadContext& context)
{
	BitReader* bits = swf->getBitReader();
	const uint16_t id = bits->readUInt16();
	const SwfRect* bounds = swf->readRect();
	const Matrix33* matrix = swf->readMatrix();
	if (!bounds || !matrix)
		return false;
	const uint8_t glyphBits = bits->readUInt8();
	const uint8_t advanceBits = bits->readUInt8();

	std::vector<const SwfTextRecord*> records;
	for (;;)
	{
		// Data that stops before the closing record fails the tag and ends the loop.
		if (swf->hasEnded())
			return false;
		const SwfTextRecord* record = swf->readTextRecord(glyphBits, advanceBits, m_version);
		if (!record)
			return false;
		// A glyph record with no glyphs closes the list and is not kept.
		if (!record->isStyle && record->glyph.glyphCount == 0)
			break;
		records.push_back(record);
	}

	Ref<FlashText> text = new FlashText(id, *bounds, *matrix);
	if (!text->create(records))
		return false;
	context.movie->defineCharacter(id, text);
	return true;
}

}
