#pragma once

#include "Core/Ref.h"
#include "World/Entity/SpatialEntityData.h"

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::world
{
class IEntityBuilder;
}

namespace korvane::mesh
{

class MeshEntity;

//! Base of the descriptions that build mesh entities; the mesh entity factory serves them all.
class AbstractMeshEntityData : public world::SpatialEntityData
{
	KORVANE_RTTI_CLASS;

public:
	//! The new entity, or null.
	virtual Ref<MeshEntity> createEntity(resource::IResourceManager* resourceManager, world::IEntityBuilder* builder) const = 0;
};

}
