#pragma once

#include <cstdint>
#include "Flash/FlashTag.h"

namespace korvane::flash
{

//! Tags that are read past without a word (Protect, EnableDebugger, EnableDebugger2).
class FlashTagSkip : public FlashTag
{
public:
	bool read(SwfReader* swf, ReadContext& context) override;
};

}
