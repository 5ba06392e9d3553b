#pragma once

#include "Core/Ref.h"
#include "Resource/IResourceFactory.h"

namespace korvane::db
{
class Database;
}

namespace korvane::render
{
class IRenderSystem;
class MeshFactory;
}

namespace korvane::mesh
{

/*! Makes meshes of every kind from mesh assets: the instance's object (an IMeshResource) builds
 * the mesh from the instance's "Data" stream, with vertex and index buffers on the render system.
 */
class MeshFactory : public resource::IResourceFactory
{
	KORVANE_RTTI_CLASS;

public:
	MeshFactory(db::Database* database, render::IRenderSystem* renderSystem);

	~MeshFactory() override;

	TypeSet getResourceTypes() const override;

	bool isCacheable() const override;

	Ref<Object> create(resource::IResourceManager* resourceManager, const TypeInfo& productType, const Guid& guid) const override;

private:
	Ref<db::Database> m_database;
	Ref<render::IRenderSystem> m_renderSystem;
	Ref<render::MeshFactory> m_renderMeshFactory;
};

}
