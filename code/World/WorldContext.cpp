/*
 * Sends each entity to the renderer found for its type, passing the context along so that the
 * renderer can reach the render context or call render again for other entities. Calls to render
 * come first, then one flush.
 */
#include "Render/Context/RenderContext.h"
#include "World/Entity/Entity.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.WorldContext", WorldContext, Object)

WorldContext::WorldContext(Object* worldRenderer, WorldEntityRenderers* entityRenderers)
:	m_worldRenderer(worldRenderer)
,	m_entityRenderers(entityRenderers)
,	m_renderContext(new render::RenderContext(RenderContextHeapSize))
{
}

WorldContext::~WorldContext() = default;

render::RenderContext* WorldContext::getRenderContext() const
{
	return m_renderContext;
}

WorldEntityRenderers* WorldContext::getEntityRenderers() const
{
	return m_entityRenderers;
}

void WorldContext::render(WorldRenderView* worldRenderView, Entity* entity)
{
	if (!entity)
		return;

	// Siblings are mostly of one type, so one remembered lookup saves a map search per entity;
	// a type without renderer is remembered too.
	const TypeInfo* entityType = &entity->getTypeInfo();
	if (entityType != m_lastEntityType)
	{
		// Type and renderer change together before the dispatch. A nested render call may replace
		// both, which does no harm as neither is read after the dispatch.
		m_lastEntityType = entityType;
		m_lastEntityRenderer = m_entityRenderers ? m_entityRenderers->find(*entityType) : nullptr;
	}

	if (m_lastEntityRenderer)
		m_lastEntityRenderer->render(this, worldRenderView, entity);
}

void WorldContext::flush(WorldRenderView* worldRenderView)
{
	if (!m_entityRenderers)
		return;
	// Includes renderers that were given no entity in this pass.
	for (IEntityRenderer* entityRenderer : m_entityRenderers->get())
		entityRenderer->flush(this, worldRenderView);
}

}
