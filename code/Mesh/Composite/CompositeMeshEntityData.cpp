/*
 * Describes a composite as a list of child descriptions and builds the entity from them. Child
 * transforms live in the same space as the composite's, not relative to it, so setTransform has to
 * rewrite each one. createEntity sends the children through the entity builder and files the
 * results by name.
 */
#include "Core/Log/Log.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/RefArrayMember.h"
#include "Mesh/Composite/CompositeMeshEntity.h"
#include "Mesh/Composite/CompositeMeshEntityData.h"
#include "World/Entity/IEntityBuilder.h"

namespace korvane::mesh
{

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.mesh.CompositeMeshEntityData", 0, CompositeMeshEntityData, AbstractMeshEntityData)

bool CompositeMeshEntityData::serialize(ISerializer& serializer)
{
	if (!AbstractMeshEntityData::serialize(serializer))
		return false;
	return serializer >> RefArrayMember<AbstractMeshEntityData>(L"entityData", m_entityData);
}

void CompositeMeshEntityData::setTransform(const Transform& transform)
{
	// Taken before m_transform is overwritten below; a second call with the same transform
	// therefore leaves the children in place.
	const Transform delta = transform * m_transform.inverse();
	for (AbstractMeshEntityData* child : m_entityData)
	{
		if (child)
			child->setTransform(delta * child->getTransform());
	}
	m_transform = transform;
}

Ref<MeshEntity> CompositeMeshEntityData::createEntity(resource::IResourceManager*, world::IEntityBuilder* builder) const
{
	Ref<CompositeMeshEntity> composite = new CompositeMeshEntity(m_transform);
	for (const AbstractMeshEntityData* child : m_entityData)
	{
		if (!child)
			continue;
		// Without a builder no child can be made, so each one is logged and the composite comes
		// back without parts.
		Ref<world::Entity> entity = builder ? builder->create(child) : nullptr;
		// Names act as keys: of two children with the same name, the later one replaces the
		// earlier.
		if (auto* meshEntity = checkedCast<MeshEntity>(entity.ptr()))
			composite->setEntity(child->getName(), meshEntity);
		else
			log::error << L"Unable to create mesh entity from instance \"" << child->getName() << L"\"" << Endl;
	}
	return composite;
}

}
