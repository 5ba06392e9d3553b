/*
 * Serializes the settings of a simulated body after those of BodyDesc. Only a failure in the base,
 * which covers the shape, makes the whole call fail.
 */
#include "Core/Serialization/ISerializer.h"
#include "Physics/Desc/DynamicBodyDesc.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.physics.DynamicBodyDesc", 4, DynamicBodyDesc, BodyDesc)

bool DynamicBodyDesc::serialize(ISerializer& serializer)
{
	if (!BodyDesc::serialize(serializer))
		return false;
	// Stored descriptions have always been accepted whatever these members report.
	serializer >> Member<float>(L"mass", m_mass, 0.0f, Member<float>::MaxLimit);
	serializer >> Member<bool>(L"autoDeactivate", m_autoDeactivate);
	serializer >> Member<bool>(L"active", m_active);
	// Both dampings are given the range 0 to 1, while mass and friction are bounded above only by
	// the member limit.
	serializer >> Member<float>(L"linearDamping", m_linearDamping, 0.0f, 1.0f);
	serializer >> Member<float>(L"angularDamping", m_angularDamping, 0.0f, 1.0f);
	serializer >> Member<float>(L"friction", m_friction, 0.0f, Member<float>::MaxLimit);
	return true;
}

}
