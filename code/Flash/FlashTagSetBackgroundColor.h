#pragma once

#include <cstdint>
#include "Flash/FlashTag.h"

namespace korvane::flash
{

//! SetBackgroundColor: a background colour change of the frame.
class FlashTagSetBackgroundColor : public FlashTag
{
public:
	bool read(SwfReader* swf, ReadContext& context) override;
};

}
