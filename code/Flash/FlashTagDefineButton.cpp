/*
 * Builds a button from its tag: layer records up to one with no state bits, then condition records
 * with their scripts, after which the button is defined in the movie under its id. No record count
 * is read ahead of either list, so each loop finds its own end.
 */
#include "Flash/FlashTagDefineButton.h"

#include "Flash/FlashButton.h"
#include "Flash/SwfReader.h"

namespace korvane::flash
{

FlashTagDefineButton::FlashTagDefineButton(int32_t version)
:	m_version(version)
{
}

bool FlashTagDefineButton::read(SwfReader* swf, ReadContext& context)
{
	BitReader* bits = swf->getBitReader();
	IStream* stream = swf->getStream();
	const uint16_t id = bits->readUInt16();
	Ref<FlashButton> button = new FlashButton(id);
	bits->readUInt8();	// track as menu
	bits->readUInt16();	// action offset

	for (;;)
	{
		if (swf->hasEnded())
			return false;
		bits->alignByte();
		bits->readUnsigned(2);
		bool hasBlendMode = false;
		bool hasFilterList = false;
		// Earlier versions skip the same two bits, which keeps the state bits in place.
		if (context.version >= 8)
		{
			hasBlendMode = bits->readBit();
			hasFilterList = bits->readBit();
		}
		else
			bits->readUnsigned(2);

		FlashButton::ButtonLayer layer;
		if (bits->readBit())
			layer.state |= FlashButton::SmHitTest;
		if (bits->readBit())
			layer.state |= FlashButton::SmDown;
		if (bits->readBit())
			layer.state |= FlashButton::SmOver;
		if (bits->readBit())
			layer.state |= FlashButton::SmUp;
		// The closing record is a single byte, so this test must come before the id and matrix are
		// read.
		if (layer.state == 0)
			break;

		layer.characterId = bits->readUInt16();
		layer.placeDepth = bits->readUInt16();
		const Matrix33* matrix = swf->readMatrix();
		const SwfCxTransform* cx = matrix ? swf->readCxTransform(true) : nullptr;
		if (!matrix || !cx)
			return false;
		layer.placeMatrix = *matrix;
		layer.cxTransform = *cx;
		if (hasFilterList)
		{
			std::vector<SwfFilter*> filters;
			if (!swf->readFilterList(filters))
				return false;
		}
		if (hasBlendMode)
			bits->readUInt8();
		button->addButtonLayer(layer);
	}

	while (uint32_t(stream->tell()) < context.tagEndPosition && !swf->hasEnded())
	{
		const uint16_t size = bits->readUInt16();
		FlashButton::ButtonCondition condition;
		// The first bit read becomes 1 and the eighth 128; seven key bits follow, then the ninth
		// flag, 256.
		for (uint16_t bit = 1; bit <= 128; bit <<= 1)
		{
			if (bits->readBit())
				condition.mask |= bit;
		}
		condition.key = uint16_t(bits->readUnsigned(7));
		if (bits->readBit())
			condition.mask |= 256;
		condition.script = readActionScript(swf);
		button->addButtonCondition(condition);
		// The size serves only as the last-record mark; the next record begins where the script's
		// walk stopped.
		if (size == 0)
			break;
	}

	context.movie->defineCharacter(id, button);
	return true;
}

}
