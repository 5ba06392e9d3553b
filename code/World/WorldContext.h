#pragma once

#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::render
{
class RenderContext;
}

namespace korvane::world
{

class Entity;
class IEntityRenderer;
class WorldEntityRenderers;
class WorldRenderView;

/*! One pass of one frame slot: walks an entity tree, lets the renderer registered for each
 * entity's type queue blocks into the context's own render context, and flushes every renderer
 * afterwards. The renderer found last is kept with its type; it is not dropped when renderers
 * are added later.
 */
class WorldContext : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Size of the frame heap of the context's render context (4 MiB).
	static constexpr uint32_t RenderContextHeapSize = 4 * 1024 * 1024;

	/*! The world renderer that owns the context is held as well (it passes itself; may be null),
	 * so the owner must release its contexts before it can be freed.
	 */
	WorldContext(Object* worldRenderer, WorldEntityRenderers* entityRenderers);

	~WorldContext() override;

	render::RenderContext* getRenderContext() const;

	WorldEntityRenderers* getEntityRenderers() const;

	//! Draws the entity through the renderer of its type; nothing for null or an unmapped type.
	void render(WorldRenderView* worldRenderView, Entity* entity);

	//! Every renderer's flush, in order of addition.
	void flush(WorldRenderView* worldRenderView);

private:
	Ref<Object> m_worldRenderer;
	Ref<WorldEntityRenderers> m_entityRenderers;
	Ref<render::RenderContext> m_renderContext;
	const TypeInfo* m_lastEntityType = nullptr;
	IEntityRenderer* m_lastEntityRenderer = nullptr;
};

}
