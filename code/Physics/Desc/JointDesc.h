#pragma once

#include "Core/Serialization/ISerializable.h"

namespace korvane::physics
{

//! Anchor and axes of a joint, given in the frame of the transform passed to createJoint.
class JointDesc : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;
};

}
