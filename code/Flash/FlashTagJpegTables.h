#pragma once

#include <cstdint>
#include "Flash/FlashTag.h"

namespace korvane::flash
{

//! JPEGTables: the shared tables DefineBits decodes with.
class FlashTagJpegTables : public FlashTag
{
public:
	bool read(SwfReader* swf, ReadContext& context) override;
};

}
