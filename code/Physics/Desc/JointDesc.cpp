/*
 * Gives joint descriptions a base that serializes nothing and reports success.
 */
#include "Physics/Desc/JointDesc.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.JointDesc", JointDesc, ISerializable)

bool JointDesc::serialize(ISerializer& serializer)
{
	return true;
}

}
