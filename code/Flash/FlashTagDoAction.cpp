/*
 * Appends the tag's action block to the frame being filled.
 */
#include "Flash/FlashTagDoAction.h"

namespace korvane::flash
{

bool FlashTagDoAction::read(SwfReader* swf, ReadContext& context)
{
	context.frame->addActionScript(readActionScript(swf));
	return true;
}

}
