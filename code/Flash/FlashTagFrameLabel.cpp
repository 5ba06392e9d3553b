/*
 * Labels the frame being filled; with no frame in the context, the name is read and dropped.
 */
#include "Flash/FlashTagFrameLabel.h"

#include "Core/Misc/String.h"
#include "Flash/SwfReader.h"

namespace korvane::flash
{

bool FlashTagFrameLabel::read(SwfReader* swf, ReadContext& context)
{
	const std::string name = swf->readString();
	if (context.frame)
		context.frame->setLabel(core::narrowToWide(name));
	return true;
}

}
