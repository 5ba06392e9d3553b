/*
 * Loads a mesh from the database in stages: find the instance, get its resource object, open its
 * data stream, let the resource build the mesh, then check the result against the type asked for.
 * Each stage that fails logs its own message and returns null, so the caller never receives a
 * half-built or wrongly typed mesh. The resource object decides the kind of mesh; productType only
 * accepts or refuses it.
 */
#include "Core/Io/IStream.h"
#include "Core/Log/Log.h"
#include "Database/Database.h"
#include "Database/Instance.h"
#include "Mesh/Blend/BlendMesh.h"
#include "Mesh/Blend/BlendMeshResource.h"
#include "Mesh/IMesh.h"
#include "Mesh/IMeshResource.h"
#include "Mesh/Indoor/IndoorMesh.h"
#include "Mesh/Indoor/IndoorMeshResource.h"
#include "Mesh/Instance/InstanceMesh.h"
#include "Mesh/Instance/InstanceMeshResource.h"
#include "Mesh/MeshFactory.h"
#include "Mesh/Skinned/SkinnedMesh.h"
#include "Mesh/Skinned/SkinnedMeshResource.h"
#include "Mesh/Static/StaticMesh.h"
#include "Mesh/Static/StaticMeshResource.h"
#include "Mesh/Stream/StreamMesh.h"
#include "Mesh/Stream/StreamMeshResource.h"
#include "Render/IRenderSystem.h"
#include "Render/Resource/RenderMeshFactory.h"

namespace korvane::mesh
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.mesh.MeshFactory", MeshFactory, resource::IResourceFactory)

MeshFactory::MeshFactory(db::Database* database, render::IRenderSystem* renderSystem)
:	m_database(database)
,	m_renderSystem(renderSystem)
,	m_renderMeshFactory(new render::RenderMeshFactory(renderSystem))
{
	// The resources are read by type name only; keep their records linked.
	forceLinkType(StaticMeshResource::getClassTypeInfo());
	forceLinkType(SkinnedMeshResource::getClassTypeInfo());
	forceLinkType(InstanceMeshResource::getClassTypeInfo());
	forceLinkType(BlendMeshResource::getClassTypeInfo());
	forceLinkType(IndoorMeshResource::getClassTypeInfo());
	forceLinkType(StreamMeshResource::getClassTypeInfo());
}

MeshFactory::~MeshFactory() = default;

resource::IResourceFactory::TypeSet MeshFactory::getResourceTypes() const
{
	// IMesh is listed beside the concrete kinds for callers such as MeshEntityData, which bind a
	// mesh before they know its kind.
	return {
		&IMesh::getClassTypeInfo(),
		&BlendMesh::getClassTypeInfo(),
		&IndoorMesh::getClassTypeInfo(),
		&InstanceMesh::getClassTypeInfo(),
		&SkinnedMesh::getClassTypeInfo(),
		&StaticMesh::getClassTypeInfo(),
		&StreamMesh::getClassTypeInfo()
	};
}

bool MeshFactory::isCacheable() const
{
	return true;
}

Ref<Object> MeshFactory::create(resource::IResourceManager* resourceManager, const TypeInfo& productType, const Guid& guid) const
{
	// Without a database the lookup is skipped and ends in the same error as an unknown guid.
	Ref<db::Instance> instance = m_database ? m_database->getInstance(guid) : nullptr;
	if (!instance)
	{
		log::error << L"Mesh factory failed; no such instance" << Endl;
		return nullptr;
	}

	// The instance may hold an object of any type, so one that is not a mesh resource is refused
	// here.
	Ref<IMeshResource> resource = checkedCast<IMeshResource>(instance->getObject());
	if (!resource)
	{
		log::error << L"Mesh factory failed; unable to checkout resource" << Endl;
		return nullptr;
	}

	Ref<IStream> stream = instance->readData(L"Data");
	if (!stream)
	{
		log::error << L"Mesh factory failed; unable to open data stream" << Endl;
		return nullptr;
	}

	Ref<IMesh> mesh = resource->createMesh(stream, resourceManager, m_renderSystem, m_renderMeshFactory);
	// A stream mesh reads its frames from the stream for as long as it lives.
	if (!checkedCast<StreamMesh>(mesh))
		stream->close();
	// Tested only after the stream has been dealt with, so that a failed creation does not skip
	// that step.
	if (!mesh)
	{
		log::error << L"Mesh factory failed; unable to create mesh" << Endl;
		return nullptr;
	}

	// A request for IMesh accepts every kind, while a request for StaticMesh refuses a mesh whose
	// class is neither that nor derived from it.
	if (!isTypeOf(mesh->getTypeInfo(), productType))
	{
		log::error << L"Mesh factory failed; incorrect type of mesh, must be a " << productType.getName() << Endl;
		return nullptr;
	}
	return mesh;
}

}
