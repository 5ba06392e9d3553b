#pragma once

#include <cstdint>
#include "Core/Ref.h"
#include "Framework/IServer.h"

namespace korvane::world
{
class IEntityBuilder;
class WorldEntityRenderers;
class WorldRenderer;
class WorldRenderSettings;
}

namespace palisar
{

//! The world: the entity builder and the world renderers of the game states.
class IWorldServer : public IServer
{
	KORVANE_RTTI_CLASS;

public:
	virtual korvane::world::IEntityBuilder* getEntityBuilder() = 0;

	//! A world renderer with the standard entity renderers and the extra ones; none on failure.
	virtual korvane::Ref<korvane::world::WorldRenderer> createWorldRenderer(const korvane::world::WorldRenderSettings* settings, korvane::world::WorldEntityRenderers* extraRenderers) = 0;

	//! Frames of render data a world renderer keeps; the build frame index runs modulo it.
	virtual int32_t getFrameCount() const = 0;
};

}
