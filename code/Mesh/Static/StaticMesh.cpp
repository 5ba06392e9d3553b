/*
 * Draws a rigid render mesh by queueing blocks for the parts filed under the view's technique.
 * bindShader comes first, since render returns early without a valid shader. Current and previous
 * world matrices both go to the view's object parameters, along with one float per draw for the
 * shader.
 */
#include "Mesh/IMeshParameterCallback.h"
#include "Mesh/MeshPartBlocks.h"
#include "Mesh/Static/StaticMesh.h"
#include "Render/ParameterHandle.h"
#include "Resource/IResourceManager.h"
#include "World/WorldRenderView.h"

namespace korvane::mesh
{
namespace
{

// Resolved by the first construction; the registry hands out the same handle ever after.
int32_t handleUserParameter()
{
	static const int32_t handle = render::getParameterHandle(L"UserParameter");
	return handle;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.mesh.StaticMesh", StaticMesh, IMesh)

StaticMesh::StaticMesh(const Guid& shader, render::Mesh* renderMesh, MeshParts parts)
:	m_shader(shader)
,	m_renderMesh(renderMesh)
,	m_parts(std::move(parts))
{
	// The result is dropped: the call only moves the name lookup to construction, away from the
	// first draw.
	handleUserParameter();
}

StaticMesh::~StaticMesh() = default;

bool StaticMesh::bindShader(resource::IResourceManager* resourceManager)
{
	// The null test comes first, so a missing manager gives false without a call through it.
	return resourceManager && resourceManager->bind(m_shader) && m_shader.validate();
}

Aabb StaticMesh::getBoundingBox() const
{
	return m_renderMesh->getBoundingBox();
}

void StaticMesh::render(render::RenderContext* renderContext, world::WorldRenderView* worldRenderView, const Transform& worldTransform,
	const Transform& worldTransformPrevious, float distance, float userParameter, IMeshParameterCallback* parameterCallback)
{
	if (!m_shader.validate())
		return;
	auto it = m_parts.find(worldRenderView->getTechnique());
	// A technique without parts is a normal case, so the mesh is skipped in that view without a
	// log line.
	if (it == m_parts.end())
		return;

	const Matrix44 world = worldTransform.toMatrix44();
	const Matrix44 worldPrevious = worldTransformPrevious.toMatrix44();
	const Aabb& box = m_renderMesh->getBoundingBox();
	queuePartBlocks(renderContext, m_shader.get(), m_renderMesh, m_renderMesh->getVertexBuffer(), it->second, distance,
		[&](render::ProgramParameters* programParams) {
			worldRenderView->setObjectProgramParameters(programParams, world, worldPrevious, box);
			programParams->setFloatParameter(handleUserParameter(), userParameter);
			// Runs last, so a callback may replace values set above, the user parameter included.
			if (parameterCallback)
				parameterCallback->setParameters(programParams);
		});
}

}
