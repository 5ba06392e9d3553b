/*
 * Records a colour change on the frame being filled; an unreadable colour fails the tag.
 */
#include "Flash/FlashTagSetBackgroundColor.h"

#include "Flash/SwfReader.h"

namespace korvane::flash
{

bool FlashTagSetBackgroundColor::read(SwfReader* swf, ReadContext& context)
{
	const SwfColor* color = swf->readRgb();
	if (!color)
		return false;
	context.frame->changeBackgroundColor(*color);
	return true;
}

}
