#pragma once

#include <cstdint>
#include "Flash/FlashTag.h"

namespace korvane::flash
{

//! ShowFrame: hands the frame being filled to the sprite and starts the next one.
class FlashTagShowFrame : public FlashTag
{
public:
	bool read(SwfReader* swf, ReadContext& context) override;
};

}
