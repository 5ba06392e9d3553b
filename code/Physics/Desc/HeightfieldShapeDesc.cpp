/*
 * Keeps a heightfield shape as a resource reference. Serialization carries the reference, and bind
 * later resolves it through the resource manager.
 */
#include "Core/Serialization/ISerializer.h"
#include "Physics/Desc/HeightfieldShapeDesc.h"
#include "Resource/IResourceManager.h"
#include "Resource/Member.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.physics.HeightfieldShapeDesc", 1, HeightfieldShapeDesc, ShapeDesc)

bool HeightfieldShapeDesc::serialize(ISerializer& serializer)
{
	if (!ShapeDesc::serialize(serializer))
		return false;
	return serializer >> resource::Member<Heightfield>(L"heightfield", m_heightfield);
}

bool HeightfieldShapeDesc::bind(resource::IResourceManager* resourceManager)
{
	// An empty handle means no such heightfield: the reference is then left as it was.
	resource::ResourceRef<Heightfield> reference(m_heightfield.getGuid());
	// The order matters: a null manager fails before it is used, and validate is asked only about
	// a reference that was bound.
	if (!resourceManager || !resourceManager->bind(reference) || !reference.validate())
		return false;
	m_heightfield = reference;
	return true;
}

}
