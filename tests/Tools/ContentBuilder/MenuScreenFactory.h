/*
 * Builds movie-textured mesh entities whose movie is drawn by the accelerated renderer. The
 * factory answers for one kind of entity data, makes a new renderer for each entity and hands it,
 * with the resource manager and render system, to the data's own createEntity. The renderer adds
 * no logic or state: each call goes on with the same arguments to the accelerated renderer it
 * holds, so that class sets the rules for the order of calls.
 */
#pragma once

#include "Flash/Acc/AccDisplayRenderer.h"
#include "Render/IRenderSystem.h"
#include "Resource/IResourceManager.h"
#include "Shared/Entity/SwfMeshDisplayRenderer.h"
#include "Shared/Entity/SwfMeshEntity.h"
#include "Shared/Entity/SwfMeshEntityData.h"
#include "World/Entity/IEntityFactory.h"

namespace game::content
{

/*! The accelerated movie renderer behind the movie-textured mesh's renderer interface. The
 * game's entity factory does not hand one to the mesh yet, so the tests that build the front
 * end's menu screen supply it through `MenuScreenFactory`.
 */
class AccSwfMeshDisplayRenderer : public SwfMeshDisplayRenderer
{
public:
	// Returns the inner renderer's result unchanged, so a failure to create it reaches the caller.
	bool create(korvane::resource::IResourceManager* resourceManager, korvane::render::IRenderSystem* renderSystem, float width, float height,
		uint32_t frameCount, bool clearBackground) override
	{
		return m_renderer->create(resourceManager, renderSystem, width, height, frameCount, clearBackground);
	}

	void build(int32_t frameIndex, bool keepAspect) override { m_renderer->build(frameIndex, keepAspect); }
	void render(korvane::render::IRenderView* renderView, int32_t frameIndex) override { m_renderer->render(renderView, frameIndex); }
	void destroy() override { m_renderer->destroy(); }

	void begin(const korvane::flash::FlashMovie* movie, const korvane::flash::SwfColor& backgroundColor) override { m_renderer->begin(movie, backgroundColor); }
	void beginMask(bool increment) override { m_renderer->beginMask(increment); }
	void endMask() override { m_renderer->endMask(); }
	void renderShape(const korvane::flash::FlashMovie* movie, const korvane::Matrix33& transform, const korvane::flash::FlashShape* shape,
		const korvane::flash::SwfCxTransform& cxform) override
	{
		m_renderer->renderShape(movie, transform, shape, cxform);
	}
	void renderMorphShape(const korvane::flash::FlashMovie* movie, const korvane::Matrix33& transform, const korvane::flash::FlashMorphShape* shape,
		const korvane::flash::SwfCxTransform& cxform) override
	{
		m_renderer->renderMorphShape(movie, transform, shape, cxform);
	}
	void renderGlyph(const korvane::flash::FlashMovie* movie, const korvane::Matrix33& transform, const korvane::flash::FlashShape* glyphShape,
		const korvane::flash::SwfColor& color, const korvane::flash::SwfCxTransform& cxform) override
	{
		m_renderer->renderGlyph(movie, transform, glyphShape, color, cxform);
	}
	void end() override { m_renderer->end(); }

private:
	// Made together with the wrapper, so the forwarding methods have an object to call even before
	// create. destroy() is only passed on; the object itself stays until the wrapper goes.
	korvane::Ref<korvane::flash::AccDisplayRenderer> m_renderer = new korvane::flash::AccDisplayRenderer();
};

//! Makes the movie-textured meshes with the accelerated renderer; added before the game's entity factory, it wins their descriptions.
class MenuScreenFactory : public korvane::world::IEntityFactory
{
public:
	MenuScreenFactory(korvane::resource::IResourceManager* resourceManager, korvane::render::IRenderSystem* renderSystem)
	:	m_resourceManager(resourceManager)
	,	m_renderSystem(renderSystem)
	{
	}

	// The type listed here has to agree with the cast in createEntity, or the factory would be
	// asked for entities it answers with null.
	TypeSet getEntityTypes() const override { return TypeSet{ &SwfMeshEntityData::getClassTypeInfo() }; }

	korvane::Ref<korvane::world::Entity> createEntity(korvane::world::IEntityBuilder* builder, const korvane::world::EntityData& entityData) const override
	{
		// Data of another type makes the cast give null, and the method then returns null; the
		// renderer made in between is released with its reference.
		const auto* data = korvane::checkedCast<SwfMeshEntityData>(&entityData);
		korvane::Ref<AccSwfMeshDisplayRenderer> renderer = new AccSwfMeshDisplayRenderer();
		return data ? data->createEntity(builder, m_resourceManager, m_renderSystem, renderer) : nullptr;
	}

private:
	// Plain pointers that keep nothing alive: both objects must outlive the factory's last
	// createEntity call.
	korvane::resource::IResourceManager* m_resourceManager;
	korvane::render::IRenderSystem* m_renderSystem;
};

}
