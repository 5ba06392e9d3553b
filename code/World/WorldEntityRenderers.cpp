#include <vector>
#include "World/WorldEntityRenderers.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.WorldEntityRenderers", WorldEntityRenderers, Object)

WorldEntityRenderers::WorldEntityRenderers() = default;

void WorldEntityRenderers::add(IEntityRenderer* entityRenderer)
{
	if (!entityRenderer)
		return;

	// The array grows in steps of 32 so that adding the standard renderers reallocates once.
	if (m_entityRenderers.size() % 32 == 0)
		m_entityRenderers.reserve(m_entityRenderers.size() + 32);
	m_entityRenderers.push_back(entityRenderer);

	// Rebuilt from scratch in order of addition: later renderers replace earlier mappings,
	// derived types included.
	m_entityRendererMap.clear();
	std::vector<const TypeInfo*> types;
	for (IEntityRenderer* renderer : m_entityRenderers)
	{
		for (const TypeInfo* entityType : renderer->getEntityTypes())
		{
			if (!entityType)
				continue;
			types.clear();
			TypeInfo::findAllOf(*entityType, types);
			for (const TypeInfo* type : types)
				m_entityRendererMap[type] = renderer;
		}
	}
}

IEntityRenderer* WorldEntityRenderers::find(const TypeInfo& entityType) const
{
	const auto it = m_entityRendererMap.find(&entityType);
	return it != m_entityRendererMap.end() ? it->second : nullptr;
}

}
