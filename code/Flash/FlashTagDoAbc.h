#pragma once

#include <cstdint>
#include "Flash/FlashTag.h"

namespace korvane::flash
{

//! DoABC: the bytes after its name join the frame's action blocks.
class FlashTagDoAbc : public FlashTag
{
public:
	bool read(SwfReader* swf, ReadContext& context) override;
};

}
