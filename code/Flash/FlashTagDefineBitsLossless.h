#pragma once

#include <cstdint>
#include "Flash/FlashTag.h"

namespace korvane::flash
{

//! DefineBitsLossless and DefineBitsLossless2 (version 1, 2): a zlib-packed bitmap.
class FlashTagDefineBitsLossless : public FlashTag
{
public:
	explicit FlashTagDefineBitsLossless(int32_t version);

	bool read(SwfReader* swf, ReadContext& context) override;

private:
	int32_t m_version;
};

}
