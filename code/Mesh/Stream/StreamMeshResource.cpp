/*
 * Loads and saves the stream mesh asset and builds the drawable mesh from it. createMesh turns
 * technique names into handles, then passes the data stream, a reader and the frame offsets on to
 * the StreamMesh. No offset or part name is checked here, so a bad one shows only when its frame
 * is drawn.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/MapMember.h"
#include "Core/Serialization/Member.h"
#include "Core/Serialization/ValueObjectMember.h"
#include "Core/Serialization/VectorMember.h"
#include "Mesh/Stream/StreamMesh.h"
#include "Mesh/Stream/StreamMeshResource.h"
#include "Render/ParameterHandle.h"
#include "Render/Resource/MeshFactory.h"
#include "Render/Resource/MeshReader.h"

namespace korvane::mesh
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.mesh.StreamMeshResource", 2, StreamMeshResource, IMeshResource)

bool StreamMeshResource::Part::serialize(ISerializer& serializer)
{
	return serializer >> Member<std::wstring>(L"shaderTechnique", shaderTechnique) && serializer >> Member<std::wstring>(L"meshPart", meshPart) &&
		serializer >> Member<bool>(L"opaque", opaque);
}

StreamMeshResource::StreamMeshResource() = default;

bool StreamMeshResource::serialize(ISerializer& serializer)
{
	using PartListMember = VectorMember<Part, ValueObjectMember<Part>>;
	using PartsMember = MapMember<std::wstring, std::vector<Part>, Member<std::wstring>, PartListMember>;
	// The chain stops at the first failure, leaving later members as they were. The box is stored
	// as two separate corners.
	return serializer >> Member<Guid>(L"shader", m_shader) && serializer >> VectorMember<uint32_t>(L"frameOffsets", m_frameOffsets) &&
		serializer >> Member<Vector4>(L"boundingBoxMin", m_boundingBox.mn) && serializer >> Member<Vector4>(L"boundingBoxMax", m_boundingBox.mx) &&
		serializer >> PartsMember(L"parts", m_parts);
}

Ref<IMesh> StreamMeshResource::createMesh(IStream* dataStream, resource::IResourceManager* resourceManager, render::IRenderSystem*,
	render::MeshFactory* meshFactory) const
{
	StreamMesh::Parts parts;
	for (const auto& [technique, list] : m_parts)
	{
		// Keyed by handle because the draw looks parts up by the view's technique handle.
		std::vector<StreamMesh::Part>& target = parts[render::getParameterHandle(technique)];
		// Only the shader technique becomes a handle; the mesh part stays a name, since its index
		// can differ from frame to frame.
		for (const Part& part : list)
			target.push_back({ render::getParameterHandle(part.shaderTechnique), part.meshPart, part.opaque });
	}

	Ref<StreamMesh> mesh = new StreamMesh(m_shader, dataStream, new render::MeshReader(meshFactory), m_frameOffsets, m_boundingBox,
		std::move(parts));
	if (!mesh->bindShader(resourceManager))
		return nullptr;
	return mesh;
}

}
