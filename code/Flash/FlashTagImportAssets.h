#pragma once

#include <cstdint>
#include "Flash/FlashTag.h"

namespace korvane::flash
{

//! ImportAssets and ImportAssets2 (version 1, 2): logged, nothing is imported.
class FlashTagImportAssets : public FlashTag
{
public:
	explicit FlashTagImportAssets(int32_t version);

	bool read(SwfReader* swf, ReadContext& context) override;

private:
	int32_t m_version;
};

}
