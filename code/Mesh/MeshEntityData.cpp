/*
 * Turns a placed mesh description into the entity that suits its mesh. createEntity binds the
 * stored mesh id as a plain IMesh, looks at the class of the object behind the handle, and passes
 * that same handle to createKind, which retypes it for the matching entity. A missing manager,
 * handle or mesh gives no entity.
 */
#include "Mesh/Blend/BlendMesh.h"
#include "Mesh/Blend/BlendMeshEntity.h"
#include "Mesh/Indoor/IndoorMesh.h"
#include "Mesh/Indoor/IndoorMeshEntity.h"
#include "Mesh/Instance/InstanceMesh.h"
#include "Mesh/Instance/InstanceMeshEntity.h"
#include "Mesh/MeshEntityData.h"
#include "Mesh/Skinned/SkinnedMesh.h"
#include "Mesh/Skinned/SkinnedMeshEntity.h"
#include "Mesh/Static/StaticMesh.h"
#include "Mesh/Static/StaticMeshEntity.h"
#include "Mesh/Stream/StreamMesh.h"
#include "Mesh/Stream/StreamMeshEntity.h"
#include "Resource/IResourceManager.h"
#include "Resource/Member.h"

namespace korvane::mesh
{
namespace
{

// The entity shares the description's handle, so a reloaded mesh reaches every entity made from it.
template <typename MeshType, typename EntityType>
Ref<MeshEntity> createKind(const Transform& transform, resource::IResourceHandle* handle)
{
	// The handle is retyped without a check here, so the caller must first have found that its
	// object is a MeshType.
	resource::ResourceRef<MeshType> mesh;
	mesh.setHandle(handle);
	return new EntityType(transform, mesh);
}

}

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.mesh.MeshEntityData", 0, MeshEntityData, AbstractMeshEntityData)

bool MeshEntityData::serialize(ISerializer& serializer)
{
	// The base members come first in the stored order, and a failure there leaves the mesh unread.
	if (!AbstractMeshEntityData::serialize(serializer))
		return false;
	return serializer >> resource::Member<IMesh>(L"mesh", m_mesh);
}

Ref<MeshEntity> MeshEntityData::createEntity(resource::IResourceManager* resourceManager, world::IEntityBuilder*) const
{
	if (!resourceManager)
		return nullptr;
	Ref<resource::IResourceHandle> handle = resourceManager->bind(IMesh::getClassTypeInfo(), m_mesh.getGuid());
	if (!handle)
		return nullptr;
	// The mesh has to be available already at this point, because its class alone picks the entity
	// type.
	Object* mesh = handle->get();
	if (!mesh)
		return nullptr;

	// Kinds in a fixed order: the first that the mesh's class is or derives from decides.
	if (checkedCast<BlendMesh>(mesh))
		return createKind<BlendMesh, BlendMeshEntity>(m_transform, handle);
	// An indoor mesh that is not a blend mesh stops here; the later kinds are not tried.
	if (checkedCast<IndoorMesh>(mesh))
		return createKind<IndoorMesh, IndoorMeshEntity>(m_transform, handle);
	if (checkedCast<InstanceMesh>(mesh))
		return createKind<InstanceMesh, InstanceMeshEntity>(m_transform, handle);
	if (checkedCast<SkinnedMesh>(mesh))
		return createKind<SkinnedMesh, SkinnedMeshEntity>(m_transform, handle);
	if (checkedCast<StaticMesh>(mesh))
		return createKind<StaticMesh, StaticMeshEntity>(m_transform, handle);
	if (checkedCast<StreamMesh>(mesh))
		return createKind<StreamMesh, StreamMeshEntity>(m_transform, handle);
	// A mesh of some other class gets no entity, and no message is logged.
	return nullptr;
}

}
