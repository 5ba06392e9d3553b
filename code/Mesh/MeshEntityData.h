#pragma once

#include "Mesh/AbstractMeshEntityData.h"
#include "Mesh/IMesh.h"
#include "Resource/ResourceRef.h"

namespace korvane::mesh
{

//! A placed mesh asset; the kind of the bound mesh decides the kind of entity.
class MeshEntityData : public AbstractMeshEntityData
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	Ref<MeshEntity> createEntity(resource::IResourceManager* resourceManager, world::IEntityBuilder* builder) const override;

	void setMesh(const Guid& guid) { m_mesh = guid; }

	const resource::ResourceRef<IMesh>& getMesh() const { return m_mesh; }

private:
	resource::ResourceRef<IMesh> m_mesh;
};

}
