#pragma once

#include <cstdint>
#include "Flash/FlashTag.h"

namespace korvane::flash
{

//! DefineMorphShape and DefineMorphShape2 (version 1, 2): the start shape of a morph.
class FlashTagDefineMorphShape : public FlashTag
{
public:
	explicit FlashTagDefineMorphShape(int32_t version);

	bool read(SwfReader* swf, ReadContext& context) override;

private:
	int32_t m_version;
};

}
