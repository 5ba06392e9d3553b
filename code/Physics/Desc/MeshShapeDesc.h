/*
 * Describes a collision shape taken from a mesh resource.
 */
#pragma once

#include "Physics/Resources/Mesh.h"
#include "Resource/ResourceRef.h"
#include "Physics/Desc/ShapeDesc.h"

namespace korvane::physics
{

class MeshShapeDesc : public ShapeDesc
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	bool bind(resource::IResourceManager* resourceManager) override;

	const resource::ResourceRef<Mesh>& getMesh() const { return m_mesh; }
	/* Replaces the reference by guid alone; bind has to run again for the new mesh. */
	void setMesh(const Guid& guid) { m_mesh = guid; }

private:
	resource::ResourceRef<Mesh> m_mesh;
};

}
