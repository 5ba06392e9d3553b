#pragma once

#include <cstdint>
#include "Flash/FlashTag.h"

namespace korvane::flash
{

//! DefineButton2: a button with its layers and condition actions.
class FlashTagDefineButton : public FlashTag
{
public:
	explicit FlashTagDefineButton(int32_t version);

	bool read(SwfReader* swf, ReadContext& context) override;

private:
	int32_t m_version;
};

}
