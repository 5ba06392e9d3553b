/*
 * Draws effects in two stages: render takes one entity at a time, drops those the view does not
 * need and passes the rest with the camera plane to a shared point renderer, and flush then hands
 * that renderer the render context. Both compare the view's technique with a handle looked up once
 * in the constructor, so other passes do neither.
 */
#include <cmath>
#include "Render/ParameterHandle.h"
#include "Spray/EffectEntity.h"
#include "Spray/EffectEntityRenderer.h"
#include "Spray/PointRenderer.h"
#include "World/WorldContext.h"
#include "World/WorldRenderView.h"

namespace korvane::spray
{
namespace
{

// A view matrix whose determinant is no larger than this has no usable inverse.
constexpr float SingularDeterminant = 1e-6f;

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.spray.EffectEntityRenderer", EffectEntityRenderer, world::IEntityRenderer)

EffectEntityRenderer::EffectEntityRenderer(render::IRenderSystem* renderSystem)
:	m_pointRenderer(new PointRenderer(renderSystem))
,	m_defaultTechnique(render::getParameterHandle(L"Default"))
{
}

EffectEntityRenderer::~EffectEntityRenderer()
{
	if (m_pointRenderer)
		m_pointRenderer->destroy();
}

world::IEntityRenderer::TypeSet EffectEntityRenderer::getEntityTypes() const
{
	return { &EffectEntity::getClassTypeInfo() };
}

void EffectEntityRenderer::render(world::WorldContext*, world::WorldRenderView* worldRenderView, world::Entity* entity)
{
	auto* effectEntity = checkedCast<EffectEntity>(entity);
	if (!effectEntity || worldRenderView->getTechnique() != m_defaultTechnique)
		return;

	const Aabb box = effectEntity->getWorldBoundingBox();
	if (box.empty())
		return;

	const Matrix44& view = worldRenderView->getView();
	const Vector4 center = ((box.mn + box.mx) * SimdScalar(0.5f)).asPoint() * view;
	// Half the diagonal encloses the box however the view turns it: a box of 2 by 2 by 2 has
	// radius 1.73. The radius is used unscaled in view space, so the view must preserve lengths.
	const float radius = length4(((box.mx - box.mn) * SimdScalar(0.5f)).asDirection());
	if (!worldRenderView->getCullFrustum().inside(center, SimdScalar(radius)))
		return;

	if (!effectEntity->getEffect().validate())
		return;

	// std::abs admits mirrored views, whose determinant is negative. With the identity as fallback
	// the plane is z = 0 through the origin.
	const Matrix44 viewInverse = std::abs(view.determinant()) > SingularDeterminant ? view.inverse() : Matrix44::identity();
	// Points are row vectors here, so rows 2 and 3 of the inverse are the camera's z axis and
	// position in world space.
	const Vector4 normal = viewInverse.getRow(2).asDirection();
	const Plane cameraPlane(normal, SimdScalar(dot3(normal, viewInverse.getRow(3))));
	effectEntity->render(cameraPlane, m_pointRenderer);
}

void EffectEntityRenderer::flush(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView)
{
	if (worldRenderView->getTechnique() == m_defaultTechnique)
		m_pointRenderer->flush(worldContext->getRenderContext(), worldRenderView);
}

}
