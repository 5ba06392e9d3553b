/*
 * Hands the building of mesh entities to the descriptions themselves, adding the resource manager
 * they bind their meshes with.
 */
#include "Mesh/AbstractMeshEntityData.h"
#include "Mesh/Composite/CompositeMeshEntityData.h"
#include "Mesh/MeshEntity.h"
#include "Mesh/MeshEntityData.h"
#include "Mesh/MeshEntityFactory.h"
#include "Resource/IResourceManager.h"

namespace korvane::mesh
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.mesh.MeshEntityFactory", MeshEntityFactory, world::IEntityFactory)

MeshEntityFactory::MeshEntityFactory(resource::IResourceManager* resourceManager)
:	m_resourceManager(resourceManager)
{
	// Descriptions are read by type name only; keep their records linked.
	forceLinkType(MeshEntityData::getClassTypeInfo());
	forceLinkType(CompositeMeshEntityData::getClassTypeInfo());
}

// Defined here because the header only forward-declares IResourceManager, while releasing the Ref
// member can need the full type.
MeshEntityFactory::~MeshEntityFactory() = default;

world::IEntityFactory::TypeSet MeshEntityFactory::getEntityTypes() const
{
	// Naming the shared base covers the plain and the composite descriptions alike.
	return { &AbstractMeshEntityData::getClassTypeInfo() };
}

Ref<world::Entity> MeshEntityFactory::createEntity(world::IEntityBuilder* builder, const world::EntityData& entityData) const
{
	const auto* meshEntityData = checkedCast<AbstractMeshEntityData>(&entityData);
	if (!meshEntityData)
		return nullptr;
	return meshEntityData->createEntity(m_resourceManager, builder);
}

}
