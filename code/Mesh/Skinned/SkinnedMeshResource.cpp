/*
 * Loads and saves the skinned mesh asset and turns it into a drawable mesh. createMesh reads the
 * geometry first, because the part indices can only be checked against the mesh they refer to, and
 * binds the shader last. Each failing step returns null, so a caller gets either a mesh with a
 * bound shader or nothing.
 */
#include "Core/Log/Log.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/MapMember.h"
#include "Core/Serialization/Member.h"
#include "Mesh/Skinned/SkinnedMesh.h"
#include "Mesh/Skinned/SkinnedMeshResource.h"
#include "Render/Resource/Mesh.h"
#include "Render/Resource/MeshFactory.h"
#include "Render/Resource/MeshReader.h"
#include "Resource/IResourceManager.h"

namespace korvane::mesh
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.mesh.SkinnedMeshResource", 2, SkinnedMeshResource, IMeshResource)

bool SkinnedMeshResource::serialize(ISerializer& serializer)
{
	return serializeShaderParts(serializer) &&
		serializer >> MapMember<std::wstring, int32_t>(L"boneMap", m_boneMap);
}

Ref<IMesh> SkinnedMeshResource::createMesh(IStream* dataStream, resource::IResourceManager* resourceManager, render::IRenderSystem*,
	render::MeshFactory* meshFactory) const
{
	Ref<render::Mesh> renderMesh = render::MeshReader(meshFactory).read(dataStream);
	if (!renderMesh)
	{
		log::error << L"Skinned mesh create failed; unable to read mesh" << Endl;
		return nullptr;
	}

	MeshParts parts = buildMeshParts(m_parts);
	if (!meshPartsInRange(parts, uint32_t(renderMesh->getParts().size())))
	{
		log::error << L"Skinned mesh create failed; part index out of range" << Endl;
		return nullptr;
	}

	// The parts are a local list and can be moved, while the bone map is copied because this const
	// resource keeps its own.
	Ref<SkinnedMesh> mesh = new SkinnedMesh(m_shader, renderMesh, std::move(parts), m_boneMap);
	if (!mesh->bindShader(resourceManager))
		return nullptr;
	return mesh;
}

}
