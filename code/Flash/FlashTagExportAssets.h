#pragma once

#include <cstdint>
#include "Flash/FlashTag.h"

namespace korvane::flash
{

//! ExportAssets: names under which characters are exported.
class FlashTagExportAssets : public FlashTag
{
public:
	bool read(SwfReader* swf, ReadContext& context) override;
};

}
