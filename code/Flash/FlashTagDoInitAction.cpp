/*
 * Adds the tag's script to the context's sprite; the id before it is read only to reach the
 * script.
 */
#include "Flash/FlashTagDoInitAction.h"

#include "Flash/SwfReader.h"

namespace korvane::flash
{

bool FlashTagDoInitAction::read(SwfReader* swf, ReadContext& context)
{
	swf->getBitReader()->readUInt16();	// sprite id
	Ref<ActionScript> script = readActionScript(swf);
	swf->getBitReader()->alignByte();
	context.sprite->addInitActionScript(script);
	return true;
}

}
