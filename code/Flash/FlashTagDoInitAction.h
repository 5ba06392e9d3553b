#pragma once

#include <cstdint>
#include "Flash/FlashTag.h"

namespace korvane::flash
{

//! DoInitAction: an init-action block of the sprite.
class FlashTagDoInitAction : public FlashTag
{
public:
	bool read(SwfReader* swf, ReadContext& context) override;
};

}
