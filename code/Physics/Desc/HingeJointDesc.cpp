/*
 * Serializes a hinge's anchor, axis and angle limits, and returns true whatever these members
 * report.
 */
#include "Core/Serialization/ISerializer.h"
#include "Physics/Desc/HingeJointDesc.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.physics.HingeJointDesc", 0, HingeJointDesc, JointDesc)

namespace
{

// Half a turn in radians, the furthest a limit may lie to either side of zero.
constexpr float Pi = 3.1415927f;

}

bool HingeJointDesc::serialize(ISerializer& serializer)
{
	serializer >> Member<Vector4>(L"anchor", m_anchor);
	serializer >> Member<Vector4>(L"axis", m_axis);
	serializer >> Member<float>(L"minAngle", m_minAngle, -Pi, Pi);
	serializer >> Member<float>(L"maxAngle", m_maxAngle, -Pi, Pi);
	return true;
}

}
