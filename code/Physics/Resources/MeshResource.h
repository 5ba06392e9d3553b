#pragma once

#include "Core/Serialization/ISerializable.h"

namespace korvane::physics
{

//! Marks an asset as a physics mesh; the geometry is its "Data" stream.
class MeshResource : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;
};

}
