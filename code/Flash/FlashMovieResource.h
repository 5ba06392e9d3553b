#pragma once

#include "Core/Serialization/ISerializable.h"

namespace korvane::flash
{

//! The object of a movie asset; the SWF file itself is the asset's "Data" stream.
class FlashMovieResource : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;
};

}
