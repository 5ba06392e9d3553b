/*
 * Passes the anchor through the serializer, whose result for that one member becomes the result
 * for the whole description.
 */
#include "Core/Serialization/ISerializer.h"
#include "Physics/Desc/BallJointDesc.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.physics.BallJointDesc", 0, BallJointDesc, JointDesc)

bool BallJointDesc::serialize(ISerializer& serializer)
{
	return serializer >> Member<Vector4>(L"anchor", m_anchor);
}

}
