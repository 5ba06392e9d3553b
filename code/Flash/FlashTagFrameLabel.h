#pragma once

#include <cstdint>
#include "Flash/FlashTag.h"

namespace korvane::flash
{

//! FrameLabel: the label of the frame being filled.
class FlashTagFrameLabel : public FlashTag
{
public:
	bool read(SwfReader* swf, ReadContext& context) override;
};

}
