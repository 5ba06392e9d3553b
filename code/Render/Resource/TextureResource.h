#pragma once

#include "Core/Rtti/TypeInfo.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::render
{

//! The object of a texture asset; it has no members: the texels are in the instance's "Data" stream.
class TextureResource : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;
};

}
