/*
 * Loads and saves the static mesh asset and builds the drawable mesh from it. createMesh reads the
 * geometry, checks the part indices against it and only then binds the shader. A null result means
 * one of these steps failed.
 */
#include "Core/Log/Log.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Mesh/Static/StaticMesh.h"
#include "Mesh/Static/StaticMeshResource.h"
#include "Render/Resource/Mesh.h"
#include "Render/Resource/MeshFactory.h"
#include "Render/Resource/MeshReader.h"
#include "Resource/IResourceManager.h"

namespace korvane::mesh
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.mesh.StaticMeshResource", 2, StaticMeshResource, IMeshResource)

bool StaticMeshResource::serialize(ISerializer& serializer)
{
	return serializeShaderParts(serializer);
}

Ref<IMesh> StaticMeshResource::createMesh(IStream* dataStream, resource::IResourceManager* resourceManager, render::IRenderSystem*,
	render::MeshFactory* meshFactory) const
{
	Ref<render::Mesh> renderMesh = render::MeshReader(meshFactory).read(dataStream);
	if (!renderMesh)
	{
		log::error << L"Static mesh create failed; unable to read mesh" << Endl;
		return nullptr;
	}

	// Built anew from the stored parts on each call, so the list can be moved into the mesh while
	// the resource stays unchanged.
	MeshParts parts = buildMeshParts(m_parts);
	if (!meshPartsInRange(parts, uint32_t(renderMesh->getParts().size())))
	{
		log::error << L"Static mesh create failed; part index out of range" << Endl;
		return nullptr;
	}

	Ref<StaticMesh> mesh = new StaticMesh(m_shader, renderMesh, std::move(parts));
	// A failed bind drops the new mesh, as the local reference is its only holder here.
	if (!mesh->bindShader(resourceManager))
		return nullptr;
	return mesh;
}

}
