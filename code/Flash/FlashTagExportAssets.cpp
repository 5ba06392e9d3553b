/*
 * Registers each id and name pair with the movie as it is read, so a list cut short still succeeds
 * with its earlier names set.
 */
#include "Flash/FlashTagExportAssets.h"

#include "Core/Misc/String.h"
#include "Flash/SwfReader.h"

namespace korvane::flash
{

bool FlashTagExportAssets::read(SwfReader* swf, ReadContext& context)
{
	BitReader* bits = swf->getBitReader();
	const uint16_t count = bits->readUInt16();
	for (uint32_t i = 0; i < count && !swf->hasEnded(); ++i)
	{
		const uint16_t id = bits->readUInt16();
		const std::string name = swf->readString();
		context.movie->setExport(core::narrowToWide(name), id);
	}
	return true;
}

}
