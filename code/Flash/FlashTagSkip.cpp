/*
 * Moves past the tag's content and reports success.
 */
#include "Flash/FlashTagSkip.h"

namespace korvane::flash
{

bool FlashTagSkip::read(SwfReader* swf, ReadContext& context)
{
	skipToTagEnd(swf, context);
	return true;
}

}
