#pragma once

#include <cstdint>
#include "Flash/FlashTag.h"

namespace korvane::flash
{

//! DefineBits, DefineBitsJPEG2 and DefineBitsJPEG3 (version 1 to 3): a JPEG bitmap, with alpha from version 3.
class FlashTagDefineBitsJpeg : public FlashTag
{
public:
	explicit FlashTagDefineBitsJpeg(int32_t version);

	bool read(SwfReader* swf, ReadContext& context) override;

private:
	int32_t m_version;
};

}
