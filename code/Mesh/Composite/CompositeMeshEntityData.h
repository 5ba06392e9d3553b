#pragma once

#include "Core/RefArray.h"
#include "Mesh/AbstractMeshEntityData.h"

namespace korvane::mesh
{

//! Named mesh entity descriptions that move, update and draw as one entity.
class CompositeMeshEntityData : public AbstractMeshEntityData
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	//! Moves the child descriptions along, keeping their placement relative to the composite.
	void setTransform(const Transform& transform) override;

	//! Never null; a child that gives no mesh entity is reported and left out.
	Ref<MeshEntity> createEntity(resource::IResourceManager* resourceManager, world::IEntityBuilder* builder) const override;

	RefArray<AbstractMeshEntityData>& getEntityData() { return m_entityData; }

	const RefArray<AbstractMeshEntityData>& getEntityData() const { return m_entityData; }

private:
	RefArray<AbstractMeshEntityData> m_entityData;
};

}
