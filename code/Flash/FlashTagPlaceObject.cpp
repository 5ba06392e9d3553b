/*
 * Decodes a place tag into one PlaceObject record and adds it to the frame being filled. Version 1
 * has a fixed layout; later versions start with flag bits that tell which fields follow, and these
 * must be read in stream order. A field that cannot be read fails the tag before the frame is
 * changed.
 */
#include "Flash/FlashTagPlaceObject.h"

#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Flash/SwfReader.h"

namespace korvane::flash
{

FlashTagPlaceObject::FlashTagPlaceObject(int32_t version)
:	m_version(version)
{
}

bool FlashTagPlaceObject::read(SwfReader* swf, ReadContext& context)
{
	BitReader* bits = swf->getBitReader();
	IStream* stream = swf->getStream();
	using Place = FlashFrame::PlaceObject;
	Place place;

	if (m_version == 1)
	{
		place.flags = Place::PfHasCharacter | Place::PfHasMatrix;
		place.characterId = bits->readUInt16();
		place.depth = bits->readUInt16();
		const Matrix33* matrix = swf->readMatrix();
		if (!matrix)
			return false;
		place.matrix = *matrix;
		// No flag announces the colour transform here: bytes left in the tag mean that it is
		// present.
		if (uint32_t(stream->tell()) < context.tagEndPosition)
		{
			const SwfCxTransform* cx = swf->readCxTransform(false);
			if (!cx)
				return false;
			place.flags |= Place::PfHasCxTransform;
			place.cxTransform = *cx;
		}
		context.frame->placeObject(place);
		return true;
	}

	bits->alignByte();
	// The bit is read before the version is tested. The other way round, a movie below version 5
	// would leave it unread and shift every flag after it.
	const bool hasClipActions = bits->readBit() && context.version >= 5;
	// In the order the bits arrive, highest first, after the clip action bit: a flag byte of 0x06
	// sets PfHasMatrix and PfHasCharacter.
	static const uint16_t flagBits[] = { Place::PfHasClipDepth, Place::PfHasName, Place::PfHasRatio, Place::PfHasCxTransform,
		Place::PfHasMatrix, Place::PfHasCharacter, Place::PfHasMove };
	if (hasClipActions)
		place.flags |= Place::PfHasClipActions;
	for (uint16_t flag : flagBits)
	{
		if (bits->readBit())
			place.flags |= flag;
	}

	bool hasImage = false;
	bool hasClassName = false;
	if (m_version == 3)
	{
		bits->readUnsigned(3);
		hasImage = bits->readBit();
		hasClassName = bits->readBit();
		if (bits->readBit())
			place.flags |= Place::PfHasBitmapCaching;
		if (bits->readBit())
			place.flags |= Place::PfHasBlendMode;
		if (bits->readBit())
			place.flags |= Place::PfHasFilterList;
	}

	place.depth = bits->readUInt16();
	// The name comes before the character id, so it has to be read even though it is only
	// reported.
	if (m_version == 3 && (hasClassName || (hasImage && place.has(Place::PfHasCharacter))))
	{
		const std::string className = swf->readString();
		context.warning(L"Unused class name " + core::narrowToWide(className) + L" in PlaceObject");
	}

	if (place.has(Place::PfHasCharacter))
		place.characterId = bits->readUInt16();
	if (place.has(Place::PfHasMatrix))
	{
		const Matrix33* matrix = swf->readMatrix();
		if (!matrix)
			return false;
		place.matrix = *matrix;
	}
	if (place.has(Place::PfHasCxTransform))
	{
		const SwfCxTransform* cx = swf->readCxTransform(true);
		if (!cx)
			return false;
		place.cxTransform = *cx;
	}
	if (place.has(Place::PfHasRatio))
		place.ratio = bits->readUInt16();
	if (place.has(Place::PfHasName))
		place.name = core::narrowToWide(swf->readString());
	if (place.has(Place::PfHasClipDepth))
		place.clipDepth = bits->readUInt16();

	if (m_version == 3)
	{
		if (place.has(Place::PfHasFilterList))
		{
			// Read to reach the fields behind it; the record keeps the flag but not the filters.
			std::vector<SwfFilter*> filters;
			if (!swf->readFilterList(filters))
				return false;
		}
		if (place.has(Place::PfHasBlendMode))
			place.blendMode = bits->readUInt8();
		if (place.has(Place::PfHasBitmapCaching))
			place.bitmapCaching = bits->readUInt8();
	}

	if (hasClipActions)
	{
		const uint16_t reserved = bits->readUInt16();
		if (reserved != 0)
			context.warning(L"Reserved field in PlaceObject actions not zero, " + std::to_wstring(reserved));
		// This field is as wide as the event masks below, 32 bits from version 6 on and 16 before.
		if (context.version >= 6)
			bits->readUInt32();
		else
			bits->readUInt16();

		while (uint32_t(stream->tell()) < context.tagEndPosition && !swf->hasEnded())
		{
			const uint32_t eventMask = context.version >= 6 ? bits->readUInt32() : uint32_t(bits->readUInt16());
			if (eventMask == 0)
				break;
			const uint32_t recordSize = bits->readUInt32();
			// The 64-bit sum cannot wrap on a huge size. A record reaching exactly to the tag end
			// also stops the loop, but the object is still placed with the events read so far.
			if (uint64_t(uint32_t(stream->tell())) + recordSize >= context.tagEndPosition)
			{
				log::error << L"PlaceObject, incorrect number of bytes in event tag" << Endl;
				break;
			}
			// The key code byte precedes the actions and must be consumed first. A 16-bit mask
			// cannot hold this bit.
			if (eventMask & 0x20000)
			{
				bits->readUInt8();
				log::debug << L"PlaceObject, unused keycode in EvtKeyPress" << Endl;
			}
			place.events.push_back({ eventMask, readActionScript(swf) });
		}
	}

	context.frame->placeObject(place);
	return true;
}

}
