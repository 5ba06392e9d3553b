#pragma once

#include <cstdint>
#include "Flash/FlashTag.h"

namespace korvane::flash
{

//! DefineFont, DefineFont2 and DefineFont3 (version 1 to 3): an embedded font.
class FlashTagDefineFont : public FlashTag
{
public:
	explicit FlashTagDefineFont(int32_t version);

	bool read(SwfReader* swf, ReadContext& context) override;

private:
	int32_t m_version;
};

}
