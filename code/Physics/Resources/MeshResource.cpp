/*
 * Registers the marker type, whose serialize succeeds without storing anything.
 */
#include "Physics/Resources/MeshResource.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.physics.MeshResource", 0, MeshResource, ISerializable)

bool MeshResource::serialize(ISerializer& serializer)
{
	return true;
}

}
