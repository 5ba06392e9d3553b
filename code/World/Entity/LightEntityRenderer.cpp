/*
 * Copies light entities into the light records of a view. During the entity walk, render fills one
 * record per accepted light; the flush after the walk advances the flicker value that the next
 * walk will use. Point lights are culled against the view, directional lights are not.
 */
#include "World/Entity/DirectionalLightEntity.h"
#include "World/Entity/LightEntityRenderer.h"
#include "World/Entity/PointLightEntity.h"
#include "World/WorldRenderView.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.LightEntityRenderer", LightEntityRenderer, IEntityRenderer)

LightEntityRenderer::LightEntityRenderer()
:	m_random(5489)
,	m_flicker(0.0f)
{
}

IEntityRenderer::TypeSet LightEntityRenderer::getEntityTypes() const
{
	return { &DirectionalLightEntity::getClassTypeInfo(), &PointLightEntity::getClassTypeInfo() };
}

void LightEntityRenderer::render(WorldContext*, WorldRenderView* worldRenderView, Entity* entity)
{
	if (DirectionalLightEntity* directional = checkedCast<DirectionalLightEntity>(entity))
	{
		Transform transform;
		if (!directional->getTransform(transform))
			transform = Transform::identity();

		// A full view takes no further directional light; the entity is skipped without an error.
		if (worldRenderView->getLightCount() >= WorldRenderView::MaxLightCount)
			return;

		Light light;
		light.type = LtDirectional;
		light.position = transform.getTranslation().asPoint();
		// The light's direction is its own Y axis turned by the placement.
		light.direction = transform.rotate(Vector4(0.0f, 1.0f, 0.0f, 0.0f));
		light.sunColor = directional->getSunColor();
		light.baseColor = directional->getBaseColor();
		light.shadowColor = directional->getShadowColor();
		light.range = Vector4::zero();
		worldRenderView->addLight(light);
	}
	else if (PointLightEntity* point = checkedCast<PointLightEntity>(entity))
	{
		Transform transform;
		if (!point->getTransform(transform))
			transform = Transform::identity();

		const Vector4 position = transform.getTranslation().asPoint();
		// The frustum test works in view space, while the record keeps the untransformed position.
		const Vector4 viewPosition = position * worldRenderView->getView();
		const float range = point->getRange();
		if (!worldRenderView->getCullFrustum().inside(viewPosition, SimdScalar(range)))
			return;

		Light light;
		light.type = LtPoint;
		light.position = position;
		light.direction = Vector4::zero();
		light.sunColor = point->getSunColor();
		light.baseColor = point->getBaseColor();
		light.shadowColor = point->getShadowColor();
		light.range = Vector4(range, range, range, range);

		const float randomFlicker = point->getRandomFlicker();
		if (randomFlicker > 0.000001f)
		{
			// With m_flicker 0.5 and randomFlicker 0.4 the factor is 1 - 0.2 = 0.8, applied to all
			// three colours alike.
			const SimdScalar dim(1.0f - m_flicker * randomFlicker);
			light.sunColor *= dim;
			light.baseColor *= dim;
			light.shadowColor *= dim;
		}

		worldRenderView->addLight(light);
	}
}

void LightEntityRenderer::flush(WorldContext*, WorldRenderView*)
{
	const uint32_t r = m_random.next();
	// Averaging the old value with a random one in 0 to 1 keeps the result in that range and
	// softens jumps: from 0.25, the largest random value gives 0.625.
	m_flicker = float((double(m_flicker) + double(r) / 4294967295.0) * 0.5);
}

}
