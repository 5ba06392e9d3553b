#pragma once

#include <cstdint>
#include "Flash/FlashTag.h"

namespace korvane::flash
{

//! DefineSprite: a movie clip, its control tags read through a table of its own.
class FlashTagDefineSprite : public FlashTag
{
public:
	bool read(SwfReader* swf, ReadContext& context) override;
};

}
