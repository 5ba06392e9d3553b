#pragma once

#include <cstdint>
#include "Flash/FlashTag.h"

namespace korvane::flash
{

//! RemoveObject and RemoveObject2 (version 1, 2): a remove record of the frame.
class FlashTagRemoveObject : public FlashTag
{
public:
	explicit FlashTagRemoveObject(int32_t version);

	bool read(SwfReader* swf, ReadContext& context) override;

private:
	int32_t m_version;
};

}
