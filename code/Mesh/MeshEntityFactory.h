#pragma once

#include "Core/Ref.h"
#include "World/Entity/IEntityFactory.h"

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::mesh
{

//! Lets every mesh entity description build its entity with the resource manager.
class MeshEntityFactory : public world::IEntityFactory
{
	KORVANE_RTTI_CLASS;

public:
	explicit MeshEntityFactory(resource::IResourceManager* resourceManager);

	~MeshEntityFactory() override;

	TypeSet getEntityTypes() const override;

	Ref<world::Entity> createEntity(world::IEntityBuilder* builder, const world::EntityData& entityData) const override;

private:
	Ref<resource::IResourceManager> m_resourceManager;
};

}
