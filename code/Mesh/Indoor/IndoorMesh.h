#pragma once

#include <cstdint>
#include <set>
#include <vector>
#include "Core/Math/Aabb.h"
#include "Core/Math/Matrix44.h"
#include "Core/Math/Plane.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Winding3.h"
#include "Core/Memory/AlignedArray.h"
#include "Mesh/IMesh.h"
#include "Mesh/MeshResourcePart.h"
#include "Render/Resource/Shader.h"
#include "Resource/ResourceRef.h"

namespace korvane::render
{
class Mesh;
class RenderContext;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::world
{
class WorldRenderView;
}

namespace korvane::mesh
{

class IMeshParameterCallback;

/*! Rooms (sectors) joined by openings (portals), drawn from one render mesh with one shader.
 * Each frame draws the sectors that hold the eye and every sector seen from them through a
 * chain of portals, each portal narrowing the view to its own outline; with the eye in no
 * sector, all of them. Sector boxes and portal outlines are in world space, and visibility
 * uses the view alone: the entity's transform places only what is drawn.
 */
class IndoorMesh : public IMesh
{
	KORVANE_RTTI_CLASS;

public:
	using Part = MeshPart;

	struct Sector
	{
		Aabb box;
		//! Parts per world technique handle.
		MeshParts parts;
	};

	struct Portal
	{
		AlignedArray<Vector4> points;
		int32_t sectorA = -1;
		int32_t sectorB = -1;
	};

	//! Portal sector indices must lie inside the sector array, and parts inside the render mesh's parts.
	IndoorMesh(const Guid& shader, render::Mesh* renderMesh, AlignedArray<Sector> sectors, AlignedArray<Portal> portals);

	~IndoorMesh() override;

	//! Binds the shader through the manager; false when there is none.
	bool bindShader(resource::IResourceManager* resourceManager);

	//! The render mesh's box.
	Aabb getBoundingBox() const;

	//! Queues the parts of the visible sectors for the view's technique; nothing without a shader.
	void render(render::RenderContext* renderContext, world::WorldRenderView* worldRenderView, const Transform& worldTransform,
		float distance, IMeshParameterCallback* parameterCallback);

	/*! Adds to `sectors` every sector seen from `sector` through its portals, within the planes
	 * (view space, normals inwards). A sector in the set is not entered again.
	 */
	void findVisibleSectors(const std::vector<Plane>& planes, const Matrix44& view, int32_t sector, std::set<int32_t>& sectors) const;

	/*! Turns a view-space outline to face the eye (its polygon normal away from +z) and keeps
	 * what lies on the inner side of every plane; true when more than two points remain.
	 */
	static bool clipPortal(Winding3& outline, const std::vector<Plane>& planes);

	//! One plane through the eye (the view-space origin) and each edge of a clipped outline, facing its inside.
	static void buildEdgePlanes(const Winding3& outline, std::vector<Plane>& outPlanes);

	render::Mesh* getRenderMesh() const { return m_renderMesh; }

	const AlignedArray<Sector>& getSectors() const { return m_sectors; }

	const AlignedArray<Portal>& getPortals() const { return m_portals; }

private:
	Ref<render::Mesh> m_renderMesh;
	resource::ResourceRef<render::Shader> m_shader;
	AlignedArray<Sector> m_sectors;
	AlignedArray<Portal> m_portals;
};

}
