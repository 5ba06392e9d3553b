/*
 * Reads static text into a character; the version given at construction is passed to every record
 * read.
 */
#pragma once

#include <cstdint>
#include "Flash/FlashTag.h"

namespace korvane::flash
{

//! DefineText and DefineText2 (version 1, 2): static text.
class FlashTagDefineText : public FlashTag
{
public:
	explicit FlashTagDefineText(int32_t version);

	bool read(SwfReader* swf, ReadContext& context) override;

private:
	int32_t m_version;
};

}
