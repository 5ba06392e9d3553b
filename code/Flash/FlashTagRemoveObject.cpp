/*
 * Adds a remove record to the frame being filled.
 */
#include "Flash/FlashTagRemoveObject.h"

#include "Flash/SwfReader.h"

namespace korvane::flash
{

FlashTagRemoveObject::FlashTagRemoveObject(int32_t version)
:	m_version(version)
{
}

bool FlashTagRemoveObject::read(SwfReader* swf, ReadContext& context)
{
	BitReader* bits = swf->getBitReader();
	FlashFrame::RemoveObject remove;
	// Version 1 stores the character id ahead of the depth; version 2 gives the depth alone, so
	// the flag stays unset.
	if (m_version == 1)
	{
		remove.flags = FlashFrame::RemoveObject::RfHasCharacterId;
		remove.characterId = bits->readUInt16();
	}
	remove.depth = bits->readUInt16();
	context.frame->removeObject(remove);
	return true;
}

}
