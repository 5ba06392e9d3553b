#include "Flash/FlashTagDoAbc.h"

#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Flash/SwfReader.h"

namespace korvane::flash
{

// ABC byte code is a different language from action byte code: handed to the interpreter it
// would run as garbage, so the block is not kept.
bool FlashTagDoAbc::read(SwfReader* swf, ReadContext& context)
{
	swf->getBitReader()->readUInt32();	// flags
	const std::string name = swf->readString();
	context.warning(L"DoABC block \"" + core::narrowToWide(name) + L"\" skipped; ABC byte code is not run");
	skipToTagEnd(swf, context);
	return true;
}

}
