#pragma once

#include <cstdint>
#include "Flash/FlashTag.h"

namespace korvane::flash
{

//! DoAction: an action block of the frame.
class FlashTagDoAction : public FlashTag
{
public:
	bool read(SwfReader* swf, ReadContext& context) override;
};

}
