/*
 * Stores an indoor mesh asset and builds the drawable mesh from it. createMesh reads the render
 * mesh first, because its part count bounds the part indices in the sectors. It then converts the
 * sectors, then the portals, whose sector indices are checked against the sector count, and binds
 * the shader last. A failure at any of these steps returns null, so a partly built mesh is not
 * handed out.
 */
#include "Core/Log/Log.h"
#include "Core/Serialization/AlignedArrayMember.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Mesh/Indoor/IndoorMesh.h"
#include "Mesh/Indoor/IndoorMeshResource.h"
#include "Render/Resource/Mesh.h"
#include "Render/Resource/MeshFactory.h"
#include "Render/Resource/MeshReader.h"

namespace korvane::mesh
{
namespace
{

// Returning the null mesh from here lets createMesh log and leave in one statement.
Ref<IMesh> fail(const wchar_t* reason)
{
	log::error << L"Indoor mesh create failed; " << reason << Endl;
	return nullptr;
}

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.mesh.IndoorMeshResource", 2, IndoorMeshResource, IMeshResource)

bool IndoorMeshResource::Sector::serialize(ISerializer& serializer)
{
	// The chain stops at the first member that fails, leaving those after it untouched.
	return serializer >> Member<Vector4>(L"min", min) && serializer >> Member<Vector4>(L"max", max) &&
		serializeMeshResourceParts(serializer, parts);
}

bool IndoorMeshResource::Portal::serialize(ISerializer& serializer)
{
	return serializer >> AlignedArrayMember<Vector4, Member<Vector4>>(L"pts", pts) && serializer >> Member<int32_t>(L"sectorA", sectorA) &&
		serializer >> Member<int32_t>(L"sectorB", sectorB);
}

bool IndoorMeshResource::serialize(ISerializer& serializer)
{
	return serializer >> Member<Guid>(L"shader", m_shader) && serializer >> AlignedArrayMember<Sector>(L"sectors", m_sectors) &&
		serializer >> AlignedArrayMember<Portal>(L"portals", m_portals);
}

Ref<IMesh> IndoorMeshResource::createMesh(IStream* dataStream, resource::IResourceManager* resourceManager, render::IRenderSystem*,
	render::MeshFactory* meshFactory) const
{
	Ref<render::Mesh> renderMesh = render::MeshReader(meshFactory).read(dataStream);
	if (!renderMesh)
		return fail(L"unable to read mesh");

	// What drawing indexes by is checked here, so that a damaged asset fails once instead of each frame.
	const uint32_t sectorCount = m_sectors.size();
	const uint32_t meshPartCount = uint32_t(renderMesh->getParts().size());
	AlignedArray<IndoorMesh::Sector> sectors;
	sectors.reserve(sectorCount);
	for (const Sector& resourceSector : m_sectors)
	{
		IndoorMesh::Sector sector;
		sector.box = Aabb(resourceSector.min, resourceSector.max);
		sector.parts = buildMeshParts(resourceSector.parts);
		// With four parts in the render mesh, the indices 0 to 3 are in range.
		if (!meshPartsInRange(sector.parts, meshPartCount))
			return fail(L"part index out of range");
		sectors.push_back(sector);
	}

	AlignedArray<IndoorMesh::Portal> portals;
	portals.reserve(m_portals.size());
	for (const Portal& resourcePortal : m_portals)
	{
		// The sign is tested before the cast to unsigned. A side that was never set holds -1 and
		// fails here; with three sectors, 0 to 2 pass. The visibility search relies on this, since
		// the indices it collects are used on the sector array without another check.
		if (resourcePortal.sectorA < 0 || uint32_t(resourcePortal.sectorA) >= sectorCount || resourcePortal.sectorB < 0 ||
			uint32_t(resourcePortal.sectorB) >= sectorCount)
			return fail(L"portal joins a sector that does not exist");
		IndoorMesh::Portal portal;
		portal.points = resourcePortal.pts;
		portal.sectorA = resourcePortal.sectorA;
		portal.sectorB = resourcePortal.sectorB;
		portals.push_back(portal);
	}

	// Both arrays are moved into the mesh and must not be used below.
	Ref<IndoorMesh> mesh = new IndoorMesh(m_shader, renderMesh, std::move(sectors), std::move(portals));
	// Without its shader the mesh is dropped; the local reference releases it on return.
	if (!mesh->bindShader(resourceManager))
		return nullptr;
	return mesh;
}

}
