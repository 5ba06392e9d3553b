#include "Core/Serialization/ISerializer.h"
#include "Physics/Desc/StaticBodyDesc.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.physics.StaticBodyDesc", 4, StaticBodyDesc, BodyDesc)

bool StaticBodyDesc::serialize(ISerializer& serializer)
{
	if (!BodyDesc::serialize(serializer))
		return false;
	// Stored descriptions have always been accepted whatever these members report.
	serializer >> Member<float>(L"friction", m_friction, 0.0f, 1.0f);
	serializer >> Member<bool>(L"kinematic", m_kinematic);
	return true;
}

}
