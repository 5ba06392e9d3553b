#pragma once

#include <cstdint>
#include "Core/Guid.h"
#include "Core/Math/Vector4.h"
#include "Core/Memory/AlignedArray.h"
#include "Mesh/IMeshResource.h"
#include "Mesh/MeshResourcePart.h"

namespace korvane::mesh
{

/*! An indoor mesh asset: one shader for the whole mesh, rooms (sectors) with their boxes and
 * render-mesh parts per world technique, and the openings (portals) between them. Its "Data"
 * stream holds the one render mesh every sector draws from.
 */
class IndoorMeshResource : public IMeshResource
{
	KORVANE_RTTI_CLASS;

public:
	using Part = MeshResourcePart;

	//! A room: its box in world space and what it draws per world technique name.
	struct Sector
	{
		Vector4 min;
		Vector4 max;
		MeshResourceParts parts;

		bool serialize(ISerializer& serializer);
	};

	//! An opening: a convex outline in world space (w = 1), in order, and the sectors on its two sides.
	struct Portal
	{
		AlignedArray<Vector4> pts;
		int32_t sectorA = -1;
		int32_t sectorB = -1;

		bool serialize(ISerializer& serializer);
	};

	bool serialize(ISerializer& serializer) override;

	Ref<IMesh> createMesh(IStream* dataStream, resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem,
		render::MeshFactory* meshFactory) const override;

	void setShader(const Guid& shader) { m_shader = shader; }

	const Guid& getShader() const { return m_shader; }

	AlignedArray<Sector>& getSectors() { return m_sectors; }

	const AlignedArray<Sector>& getSectors() const { return m_sectors; }

	AlignedArray<Portal>& getPortals() { return m_portals; }

	const AlignedArray<Portal>& getPortals() const { return m_portals; }

private:
	Guid m_shader;
	AlignedArray<Sector> m_sectors;
	AlignedArray<Portal> m_portals;
};

}
