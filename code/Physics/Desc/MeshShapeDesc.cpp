#include "Core/Serialization/ISerializer.h"
#include "Physics/Desc/MeshShapeDesc.h"
#include "Resource/IResourceManager.h"
#include "Resource/Member.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.physics.MeshShapeDesc", 1, MeshShapeDesc, ShapeDesc)

bool MeshShapeDesc::serialize(ISerializer& serializer)
{
	if (!ShapeDesc::serialize(serializer))
		return false;
	return serializer >> resource::Member<Mesh>(L"mesh", m_mesh);
}

bool MeshShapeDesc::bind(resource::IResourceManager* resourceManager)
{
	// An empty handle means no such mesh: the reference is then left as it was.
	resource::ResourceRef<Mesh> reference(m_mesh.getGuid());
	if (!resourceManager || !resourceManager->bind(reference) || !reference.validate())
		return false;
	m_mesh = reference;
	return true;
}

}
