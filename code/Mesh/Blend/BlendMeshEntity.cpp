/*
 * Ties one entity's weights to its own output of a blend mesh. The box query and the draw both go
 * through validate(), which creates the output when there is none or when the resource now yields
 * another mesh. render() then passes output and weights to the mesh.
 */
#include <algorithm>
#include "Mesh/Blend/BlendMeshEntity.h"
#include "World/WorldContext.h"
#include "World/WorldRenderView.h"

namespace korvane::mesh
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.mesh.BlendMeshEntity", BlendMeshEntity, MeshEntity)

BlendMeshEntity::BlendMeshEntity(const Transform& transform, const resource::ResourceRef<BlendMesh>& mesh)
:	MeshEntity(transform)
,	m_mesh(mesh)
{
}

BlendMeshEntity::~BlendMeshEntity() = default;

void BlendMeshEntity::setBlendWeights(const std::vector<float>& weights)
{
	// Until validate() has first sized m_weights it is empty, and nothing is copied.
	std::copy_n(weights.begin(), std::min(weights.size(), m_weights.size()), m_weights.begin());
}

bool BlendMeshEntity::validate() const
{
	// Taken before validate(), which may bring in a reloaded mesh; a difference afterwards means
	// the output belongs to the old one.
	const Ref<BlendMesh> held = m_mesh.get();
	if (!m_mesh.validate())
		return false;
	Ref<BlendMesh> mesh = m_mesh.get();
	if (m_instance && mesh == held)
		return true;

	m_instance = mesh->createInstance();
	if (!m_instance)
		return false;
	const size_t targetCount = size_t(std::max(mesh->getBlendTargetCount(), 0));
	if (m_weights.size() != targetCount)
		m_weights.resize(targetCount, 0.0f);
	return true;
}

Aabb BlendMeshEntity::getBoundingBox() const
{
	return validate() ? m_mesh.get()->getBoundingBox() : Aabb();
}

void BlendMeshEntity::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, float distance)
{
	if (!validate())
		return;
	m_mesh.get()->render(worldContext->getRenderContext(), worldRenderView, m_transform, m_instance, m_weights, distance, m_parameterCallback);
	m_first = false;
}

}
