#pragma once

#include <cstdint>
#include "Flash/FlashTag.h"

namespace korvane::flash
{

//! Tags the player does not support: skipped, with one debug line per reader object.
class FlashTagUnsupported : public FlashTag
{
public:
	explicit FlashTagUnsupported(int32_t code);

	bool read(SwfReader* swf, ReadContext& context) override;

private:
	int32_t m_code;
	bool m_reported = false;
};

}
