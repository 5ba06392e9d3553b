#pragma once

#include <cstdint>
#include "Flash/FlashTag.h"

namespace korvane::flash
{

//! DefineShape to DefineShape4 (version 1 to 4): a shape character.
class FlashTagDefineShape : public FlashTag
{
public:
	explicit FlashTagDefineShape(int32_t version);

	bool read(SwfReader* swf, ReadContext& context) override;

private:
	int32_t m_version;
};

}
