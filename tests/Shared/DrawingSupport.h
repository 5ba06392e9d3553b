#pragma once

#include <vector>
#include "Core/Ref.h"
#include "Mesh/MeshEntity.h"
#include "Shared/Entity/EntityRenderer.h"
#include "World/Entity/SpatialGroupEntity.h"
#include "World/IEntityRenderer.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderView.h"

namespace game::test
{

using namespace korvane;

//! Notes every mesh and group it is asked to draw, in order.
class NotingRenderer : public world::IEntityRenderer
{
public:
	TypeSet getEntityTypes() const override { return { &mesh::MeshEntity::getClassTypeInfo(), &world::SpatialGroupEntity::getClassTypeInfo() }; }
	void render(world::WorldContext*, world::WorldRenderView*, world::Entity* entity) override { drawn.push_back(entity); }
	void flush(world::WorldContext*, world::WorldRenderView*) override {}

	std::vector<world::Entity*> drawn;
};

//! A world context whose game entities are drawn by the game's renderer and whose meshes are noted.
struct Drawing
{
	Drawing()
	{
		renderers->add(noting);
		renderers->add(new EntityRenderer());
		context = new world::WorldContext(nullptr, renderers);
	}

	std::vector<world::Entity*> draw(world::Entity* entity)
	{
		noting->drawn.clear();
		context->render(view, entity);
		return noting->drawn;
	}

	Ref<NotingRenderer> noting = new NotingRenderer();
	Ref<world::WorldEntityRenderers> renderers = new world::WorldEntityRenderers();
	Ref<world::WorldContext> context;
	Ref<world::WorldRenderView> view = new world::WorldRenderView();
};

}
