/*
 * Reads a base mesh and its targets from a stream and turns them into a BlendMesh. createMesh()
 * locks each mesh as it is read, checks layouts, target names and part indices against the base,
 * and only then hands the locked sources over and binds the shader. A failure at any of these
 * steps returns null.
 */
#include "Core/Io/ReadExact.h"
#include "Core/Log/Log.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/MapMember.h"
#include "Core/Serialization/Member.h"
#include "Mesh/Blend/BlendMesh.h"
#include "Mesh/Blend/BlendMeshResource.h"
#include "Render/Resource/Mesh.h"
#include "Render/Resource/MeshFactory.h"
#include "Render/Resource/MeshReader.h"
#include "Render/Resource/SystemMeshFactory.h"
#include "Render/VertexBuffer.h"
#include "Resource/IResourceManager.h"

namespace korvane::mesh
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.mesh.BlendMeshResource", 2, BlendMeshResource, IMeshResource)

bool BlendMeshResource::serialize(ISerializer& serializer)
{
	return serializeShaderParts(serializer) &&
		serializer >> MapMember<std::wstring, int32_t>(L"targetMap", m_targetMap);
}

Ref<IMesh> BlendMeshResource::createMesh(IStream* dataStream, resource::IResourceManager* resourceManager,
	render::IRenderSystem* renderSystem, render::MeshFactory*) const
{
	int32_t meshCount = 0;
	// A stream too short to hold the count is reported like a count of zero.
	if (!readExact(dataStream, &meshCount, sizeof(meshCount)) || meshCount == 0)
	{
		log::error << L"Blend mesh create failed; no meshes" << Endl;
		return nullptr;
	}
	if (meshCount < 0)
	{
		log::error << L"Blend mesh create failed; negative mesh count" << Endl;
		return nullptr;
	}

	// Sources stay in system memory: the blend reads them on the CPU.
	Ref<render::SystemMeshFactory> systemMeshFactory = new render::SystemMeshFactory();
	render::MeshReader reader(systemMeshFactory);
	// Every failure below lets the sources go, which unlocks what they locked.
	BlendSources sources;
	for (int32_t i = 0; i < meshCount; ++i)
	{
		Ref<render::Mesh> mesh = reader.read(dataStream);
		if (!mesh)
		{
			log::error << L"Blend mesh create failed; unable to read mesh" << Endl;
			return nullptr;
		}
		if (!sources.add(mesh))
		{
			log::error << L"Blend mesh create failed; unable to lock vertices" << Endl;
			return nullptr;
		}
	}

	// Every target is read with the base's layout and vertex count, so each must have them.
	const render::Mesh* base = sources.getMesh(0);
	// blend() refuses a vertex size of zero on every call, so such a mesh could never be drawn.
	if (render::getVertexSize(base->getVertexElements()) == 0)
	{
		log::error << L"Blend mesh create failed; base mesh has no vertex layout" << Endl;
		return nullptr;
	}
	for (int32_t i = 1; i < meshCount; ++i)
	{
		const render::Mesh* target = sources.getMesh(size_t(i));
		if (target->getVertexElements() != base->getVertexElements() ||
			target->getVertexBuffer()->getBufferSize() != base->getVertexBuffer()->getBufferSize())
		{
			log::error << L"Blend mesh create failed; blend target " << (i - 1) << L" does not match the base mesh" << Endl;
			return nullptr;
		}
	}
	for (const auto& [name, index] : m_targetMap)
	{
		// Mesh 0 is the base, so targets run from 0 to meshCount - 2: with four meshes, index 2 is
		// the last one accepted.
		if (index < 0 || index >= meshCount - 1)
		{
			log::error << L"Blend mesh create failed; target \"" << name << L"\" has no mesh" << Endl;
			return nullptr;
		}
	}

	MeshParts parts = buildMeshParts(m_parts);
	// Instances draw with a copy of the base's part list, so its size is the bound for every part
	// index.
	if (!meshPartsInRange(parts, uint32_t(base->getParts().size())))
	{
		log::error << L"Blend mesh create failed; part index out of range" << Endl;
		return nullptr;
	}

	// The locks move into the mesh here. If the shader then fails to bind, releasing the mesh
	// unlocks the vertices.
	Ref<BlendMesh> mesh = new BlendMesh(renderSystem, m_shader, std::move(sources), std::move(parts), m_targetMap);
	if (!mesh->bindShader(resourceManager))
		return nullptr;
	return mesh;
}

}
