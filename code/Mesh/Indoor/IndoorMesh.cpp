/*
 * Finds the sectors that can be seen from the eye and queues their parts. render seeds the search
 * with the sectors whose boxes hold the eye and runs findVisibleSectors from each. For every
 * portal tried, that method has clipPortal trim the outline to the current planes, then
 * buildEdgePlanes turns what is left into the planes for the sector behind it. The search works in
 * view space with the eye at the origin, so the cull frustum's planes have to be in that space
 * too.
 */
#include <algorithm>
#include "Core/Math/Frustum.h"
#include "Mesh/IMeshParameterCallback.h"
#include "Mesh/Indoor/IndoorMesh.h"
#include "Mesh/MeshPartBlocks.h"
#include "Resource/IResourceManager.h"
#include "World/WorldRenderView.h"

namespace korvane::mesh
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.mesh.IndoorMesh", IndoorMesh, IMesh)

IndoorMesh::IndoorMesh(const Guid& shader, render::Mesh* renderMesh, AlignedArray<Sector> sectors, AlignedArray<Portal> portals)
:	m_renderMesh(renderMesh)
,	m_shader(shader)
,	m_sectors(std::move(sectors))
,	m_portals(std::move(portals))
{
}

IndoorMesh::~IndoorMesh() = default;

bool IndoorMesh::bindShader(resource::IResourceManager* resourceManager)
{
	return resourceManager && resourceManager->bind(m_shader) && m_shader.validate();
}

Aabb IndoorMesh::getBoundingBox() const
{
	return m_renderMesh->getBoundingBox();
}

void IndoorMesh::render(render::RenderContext* renderContext, world::WorldRenderView* worldRenderView, const Transform& worldTransform,
	float distance, IMeshParameterCallback* parameterCallback)
{
	if (!m_shader.validate())
		return;

	// The camera's place in world space; a singular view leaves it at the origin.
	const Matrix44& view = worldRenderView->getView();
	// With row vectors the translation sits in row 3, so that row of the inverted view is the
	// eye's position.
	const Vector4 eye = view.inverse().getRow(3).asPoint();

	const Frustum& frustum = worldRenderView->getCullFrustum();
	// Clamped so that the copy below stays inside the frustum's fixed plane array.
	const int32_t planeCount = std::clamp<int32_t>(frustum.planeCount, 0, Frustum::MaxPlanes);
	const std::vector<Plane> planes(frustum.planes, frustum.planes + planeCount);

	std::set<int32_t> visible;
	for (uint32_t i = 0; i < m_sectors.size(); ++i)
	{
		if (m_sectors[i].box.inside(eye))
			visible.insert(int32_t(i));
	}
	if (visible.empty())
	{
		for (uint32_t i = 0; i < m_sectors.size(); ++i)
			visible.insert(int32_t(i));
	}
	else
	{
		// Reached sectors are gathered apart from the starting ones. Added to visible inside the
		// loop, they could become starting points themselves and be searched with the whole
		// frustum instead of the narrowed planes. The set is shared by all starts, so a sector
		// reached from one is not entered again from the next.
		std::set<int32_t> reached;
		for (int32_t sector : visible)
			findVisibleSectors(planes, view, sector, reached);
		visible.insert(reached.begin(), reached.end());
	}

	const int32_t technique = worldRenderView->getTechnique();
	const Matrix44 world = worldTransform.toMatrix44();
	const Aabb& box = m_renderMesh->getBoundingBox();
	render::Shader* shader = m_shader.get();
	std::vector<MeshPart> drawn;
	for (int32_t sector : visible)
	{
		const MeshParts& parts = m_sectors[uint32_t(sector)].parts;
		auto it = parts.find(technique);
		if (it == parts.end())
			continue;
		drawn.clear();
		for (const MeshPart& part : it->second)
		{
			// Parts whose technique the shader lacks are left out before any block is queued.
			if (shader->hasTechnique(part.shaderTechnique))
				drawn.push_back(part);
		}
		queuePartBlocks(renderContext, shader, m_renderMesh, m_renderMesh->getVertexBuffer(), drawn, distance,
			[&](render::ProgramParameters* programParams) {
				worldRenderView->setObjectProgramParameters(programParams, world, world, box);
				if (parameterCallback)
					parameterCallback->setParameters(programParams);
			});
	}
}

void IndoorMesh::findVisibleSectors(const std::vector<Plane>& planes, const Matrix44& view, int32_t sector, std::set<int32_t>& sectors) const
{
	/* Depth first, portal by portal, as a recursion over the sectors would go; the stack is
	 * kept here so that a long chain of sectors cannot exhaust the thread's own. Which sectors
	 * are reached depends on this order: a sector entered through one portal is not entered
	 * again through a wider one.
	 */
	struct Step
	{
		std::vector<Plane> planes;
		int32_t sector;
		uint32_t nextPortal;
	};
	std::vector<Step> steps;
	steps.push_back({ planes, sector, 0 });
	while (!steps.empty())
	{
		Step& step = steps.back();
		// All portals have been tried for this step; popping it resumes the sector it was entered
		// from.
		if (step.nextPortal >= m_portals.size())
		{
			steps.pop_back();
			continue;
		}
		// Advanced before any test, so that every continue below moves on to the next portal, and
		// so does the return from a deeper step.
		const Portal& portal = m_portals[step.nextPortal++];

		int32_t other;
		// A portal can be passed from either side; the sector on the far side is the one to enter.
		if (portal.sectorA == step.sector)
			other = portal.sectorB;
		else if (portal.sectorB == step.sector)
			other = portal.sectorA;
		else
			continue;
		if (sectors.count(other))
			continue;

		Winding3 outline;
		outline.points.reserve(portal.points.size());
		for (const Vector4& point : portal.points)
			outline.points.push_back(point.asPoint() * view);
		// A portal clipped away does not mark its sector, which may still be reached through
		// another portal.
		if (!clipPortal(outline, step.planes))
			continue;

		// Marked before it is pushed, so a sector is pushed at most once and loops of portals come
		// to an end. The starting sector is not marked here and may be entered once more through a
		// portal.
		sectors.insert(other);
		std::vector<Plane> edgePlanes;
		buildEdgePlanes(outline, edgePlanes);
		// This may move the stack's storage, so the step reference must not be used after it.
		steps.push_back({ std::move(edgePlanes), other, 0 });
	}
}

bool IndoorMesh::clipPortal(Winding3& outline, const std::vector<Plane>& planes)
{
	Plane plane;
	// The stored point order suits only one side of the portal. It is settled before clipping
	// because buildEdgePlanes takes the direction of its normals from it.
	if (outline.getPlane(plane) && plane.normal.z >= 0.0f)
		std::reverse(outline.points.begin(), outline.points.end());

	for (const Plane& clip : planes)
	{
		Winding3 front, back;
		outline.split(clip, front, back);
		outline.points.swap(front.points);
		// Fewer than three points enclose no area, so the remaining planes need not be tried.
		if (outline.points.size() < 3)
			return false;
	}
	// Decides the result when there are no planes and the loop never tested the outline.
	return outline.points.size() > 2;
}

void IndoorMesh::buildEdgePlanes(const Winding3& outline, std::vector<Plane>& outPlanes)
{
	const Vector4 eye(0.0f, 0.0f, 0.0f, 1.0f);
	const size_t count = outline.points.size();
	outPlanes.clear();
	outPlanes.reserve(count);
	for (size_t i = 0; i < count; ++i)
	{
		// The edge runs from the previous point to this one, and the first point pairs with the
		// last: four points give 3-0, 0-1, 1-2 and 2-3.
		const size_t j = i > 0 ? i - 1 : count - 1;
		// The point order decides which side the normal faces. An edge from (1, -1, 5) to (1, 1,
		// 5) gives the cross product (-10, 0, 2), which faces the middle at (0, 0, 5); the reverse
		// order would face outwards. The plane's distance is zero because it passes through the
		// origin.
		const Vector4 normal = normalize3(cross(outline.points[j] - eye, outline.points[i] - eye));
		outPlanes.push_back(Plane(normal, 0.0f));
	}
}

}
