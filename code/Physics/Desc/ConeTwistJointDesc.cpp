/*
 * Serializes a cone twist joint's anchor, axes and angles. The result is true whatever the single
 * members report.
 */
#include "Core/Serialization/ISerializer.h"
#include "Physics/Desc/ConeTwistJointDesc.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.physics.ConeTwistJointDesc", 0, ConeTwistJointDesc, JointDesc)

namespace
{

// Half a turn in radians, so the range of each angle below spans one full turn.
constexpr float Pi = 3.1415927f;

}

bool ConeTwistJointDesc::serialize(ISerializer& serializer)
{
	serializer >> Member<Vector4>(L"anchor", m_anchor);
	serializer >> Member<Vector4>(L"coneAxis", m_coneAxis);
	serializer >> Member<Vector4>(L"twistAxis", m_twistAxis);
	serializer >> Member<float>(L"coneAngle1", m_coneAngle1, -Pi, Pi);
	serializer >> Member<float>(L"coneAngle2", m_coneAngle2, -Pi, Pi);
	serializer >> Member<float>(L"twistAngle", m_twistAngle, -Pi, Pi);
	return true;
}

}
