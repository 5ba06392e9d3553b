#pragma once

#include <cstdint>
#include "Flash/FlashTag.h"

namespace korvane::flash
{

//! PlaceObject, PlaceObject2 and PlaceObject3 (version 1 to 3): a place record of the frame.
class FlashTagPlaceObject : public FlashTag
{
public:
	explicit FlashTagPlaceObject(int32_t version);

	bool read(SwfReader* swf, ReadContext& context) override;

private:
	int32_t m_version;
};

}
