#pragma once

#include <cstdint>
#include "Flash/FlashTag.h"

namespace korvane::flash
{

//! DefineEditText: a dynamic text field.
class FlashTagDefineEditText : public FlashTag
{
public:
	bool read(SwfReader* swf, ReadContext& context) override;
};

}
