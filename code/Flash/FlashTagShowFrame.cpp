/*
 * Closes the current frame and puts an empty one in its place.
 */
#include "Flash/FlashTagShowFrame.h"

namespace korvane::flash
{

bool FlashTagShowFrame::read(SwfReader* swf, ReadContext& context)
{
	context.sprite->addFrame(context.frame);
	context.frame = new FlashFrame();
	return true;
}

}
