#pragma once

#include <map>
#include "Core/RefArray.h"
#include "World/IEntityRenderer.h"

namespace korvane::world
{

/*! Maps every entity type to one entity renderer. Each renderer is mapped to the types it names
 * and to every registered type derived from them, so a lookup is one search; a renderer added
 * later takes over the types it names from earlier ones.
 */
class WorldEntityRenderers : public Object
{
	KORVANE_RTTI_CLASS;

public:
	WorldEntityRenderers();

	void add(IEntityRenderer* entityRenderer);

	//! The renderer mapped to exactly that type record, else null.
	IEntityRenderer* find(const TypeInfo& entityType) const;

	const RefArray<IEntityRenderer>& get() const { return m_entityRenderers; }

private:
	RefArray<IEntityRenderer> m_entityRenderers;
	std::map<const TypeInfo*, IEntityRenderer*> m_entityRendererMap;
};

}
