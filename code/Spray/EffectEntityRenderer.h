#pragma once

#include <cstdint>
#include "Core/Ref.h"
#include "World/IEntityRenderer.h"

namespace korvane::render
{
class IRenderSystem;
}

namespace korvane::spray
{

class PointRenderer;

//! Culls effect entities against the view and draws the visible ones, in the default pass only.
class EffectEntityRenderer : public world::IEntityRenderer
{
	KORVANE_RTTI_CLASS;

public:
	explicit EffectEntityRenderer(render::IRenderSystem* renderSystem);

	~EffectEntityRenderer() override;

	//! Exactly korvane.spray.EffectEntity.
	TypeSet getEntityTypes() const override;

	void render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, world::Entity* entity) override;

	void flush(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView) override;

	PointRenderer* getPointRenderer() const { return m_pointRenderer; }

private:
	Ref<PointRenderer> m_pointRenderer;
	int32_t m_defaultTechnique;
};

}
