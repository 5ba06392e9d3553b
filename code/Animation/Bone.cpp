/*
 * Passes a bone's fields through a serializer one by one and gives up at the first that fails, so
 * a failed read can leave the bone partly filled.
 */
#include "Animation/Bone.h"
#include "Core/Serialization/ISerializer.h"

namespace korvane::animation
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.animation.Bone", 1, Bone, ISerializable)

bool Bone::serialize(ISerializer& serializer)
{
	if (!(serializer >> Member<std::wstring>(L"name", m_name)))
		return false;
	if (!(serializer >> Member<int32_t>(L"parent", m_parent)))
		return false;
	if (!(serializer >> Member<Vector4>(L"position", m_position)))
		return false;
	if (!(serializer >> Member<Quaternion>(L"orientation", m_orientation)))
		return false;
	if (!(serializer >> Member<SimdScalar>(L"length", m_length)))
		return false;
	if (!(serializer >> Member<SimdScalar>(L"radius", m_radius)))
		return false;
	// Version 0 data has no joint limits; a freshly made bone then keeps its defaults, with limits
	// off.
	if (serializer.getVersion() >= 1)
	{
		if (!(serializer >> Member<bool>(L"enableLimits", m_enableLimits)))
			return false;
		// Radians, bounded to half a turn either way.
		if (!(serializer >> Member<float>(L"twistLimit", m_twistLimit, -3.1415927f, 3.1415927f)))
			return false;
		if (!(serializer >> Member<Vector2>(L"coneLimit", m_coneLimit)))
			return false;
	}
	return true;
}

}
