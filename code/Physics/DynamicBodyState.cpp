/*
 * Serializes a body state as transform, linear velocity and angular velocity, stopping at the
 * first that fails. Members before the failing one may then already hold new values.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/TransformMember.h"
#include "Physics/DynamicBodyState.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.physics.DynamicBodyState", 0, DynamicBodyState, ISerializable)

bool DynamicBodyState::serialize(ISerializer& serializer)
{
	if (!(serializer >> TransformMember(L"transform", m_transform)))
		return false;
	if (!(serializer >> Member<Vector4>(L"linearVelocity", m_linearVelocity)))
		return false;
	return serializer >> Member<Vector4>(L"angularVelocity", m_angularVelocity);
}

}
