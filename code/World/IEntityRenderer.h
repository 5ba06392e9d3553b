#pragma once

#include <set>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::world
{

class Entity;
class WorldContext;
class WorldRenderView;

/*! Queues the render blocks of the entity types it names (and of every type derived from them)
 * into a world context's render context. One instance serves every world context of a world
 * renderer; `flush` follows once per context after its entity walk.
 */
class IEntityRenderer : public Object
{
	KORVANE_RTTI_CLASS;

public:
	using TypeSet = std::set<const TypeInfo*>;

	virtual TypeSet getEntityTypes() const = 0;

	virtual void render(WorldContext* worldContext, WorldRenderView* worldRenderView, Entity* entity) = 0;

	//! Lets a batching renderer emit what it collected during the walk.
	virtual void flush(WorldContext* worldContext, WorldRenderView* worldRenderView) = 0;
};

}
