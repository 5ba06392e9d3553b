/*
 * Reads a text field's definition and defines it in the movie under its id. Two flag bytes tell
 * which optional fields follow, and these come in a fixed order, so each one present must be read
 * even where its value is dropped.
 */
#include "Flash/FlashTagDefineEditText.h"

#include "Core/Misc/String.h"
#include "Flash/FlashEdit.h"
#include "Flash/SwfReader.h"

namespace korvane::flash
{

bool FlashTagDefineEditText::read(SwfReader* swf, ReadContext& context)
{
	BitReader* bits = swf->getBitReader();
	const uint16_t id = bits->readUInt16();
	const SwfRect* bounds = swf->readRect();
	if (!bounds)
		return false;

	const uint8_t flags1 = bits->readUInt8();
	const uint8_t flags2 = bits->readUInt8();
	// A first byte of 0x85, for example, announces text, a colour and a font.
	const bool hasText = (flags1 & 0x80) != 0;
	const bool wordWrap = (flags1 & 0x40) != 0;
	const bool hasTextColor = (flags1 & 0x04) != 0;
	const bool hasMaxLength = (flags1 & 0x02) != 0;
	const bool hasFont = (flags1 & 0x01) != 0;
	const bool hasLayout = (flags2 & 0x20) != 0;
	const bool html = (flags2 & 0x02) != 0;

	// These values stand when the flags leave a field out: height 10, opaque white, no margins.
	uint16_t fontId = 0;
	uint16_t fontHeight = 10;
	SwfColor textColor{ 255, 255, 255, 255 };
	int32_t align = 0;
	uint16_t leftMargin = 0;
	uint16_t rightMargin = 0;
	std::wstring initialText;

	if (hasFont)
	{
		fontId = bits->readUInt16();
		fontHeight = bits->readUInt16();
	}
	if (hasTextColor)
	{
		const SwfColor* color = swf->readRgba();
		if (!color)
			return false;
		textColor = *color;
	}
	if (hasMaxLength)
		bits->readUInt16();
	if (hasLayout)
	{
		align = bits->readUInt8();
		leftMargin = bits->readUInt16();
		rightMargin = bits->readUInt16();
		bits->readUInt16();	// indent
		bits->readInt16();	// leading
	}
	// This string has no flag and is read even when no text follows it.
	swf->readString();	// variable name
	if (hasText)
		initialText = widenText(swf->readString(), context.version);

	Ref<FlashEdit> edit = new FlashEdit(id, *bounds, fontId, fontHeight, textColor, initialText, align, leftMargin, rightMargin, wordWrap, html);
	context.movie->defineCharacter(id, edit);
	return true;
}

}
