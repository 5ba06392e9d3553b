/*
 * Serializes the transform and group that shapes share, and supplies the bind of shapes without
 * resources.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/TransformMember.h"
#include "Physics/Desc/ShapeDesc.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.ShapeDesc", ShapeDesc, ISerializable)

bool ShapeDesc::serialize(ISerializer& serializer)
{
	serializer >> TransformMember(L"localTransform", m_localTransform);
	// Version 0 data must not be asked for a member it never stored.
	if (serializer.getVersion() >= 1)
		serializer >> Member<uint32_t>(L"group", m_group);
	return true;
}

bool ShapeDesc::bind(resource::IResourceManager* resourceManager)
{
	return true;
}

}
