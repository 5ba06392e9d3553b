#pragma once

#include <cstdint>
#include "Core/Ref.h"
#include "Flash/FlashMovie.h"
#include "Resource/ResourceRef.h"
#include "World/Entity/SpatialEntityData.h"

namespace korvane::render
{
class IRenderSystem;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::world
{
class IEntityBuilder;
}

namespace game
{

class SwfMeshDisplayRenderer;
class SwfMeshEntity;

//! A mesh description and a movie that plays on it, in a texture of the given size.
class SwfMeshEntityData : public korvane::world::SpatialEntityData
{
	KORVANE_RTTI_CLASS;

public:
	//! Larger textures are refused.
	static constexpr uint32_t MaxTextureSize = 4096;

	bool serialize(korvane::ISerializer& s) override;

	/*! The entity with its movie bound and its mesh built, placed at the description's
	 * transform, drawing the movie through the display renderer; null (with a line on the error
	 * log where the cause is the entity's) when any part cannot be had.
	 */
	korvane::Ref<SwfMeshEntity> createEntity(korvane::world::IEntityBuilder* builder, korvane::resource::IResourceManager* resourceManager,
		korvane::render::IRenderSystem* renderSystem, SwfMeshDisplayRenderer* displayRenderer) const;

	korvane::Ref<korvane::world::SpatialEntityData> m_meshEntityData;
	korvane::resource::ResourceRef<korvane::flash::FlashMovie> m_movie;
	uint32_t m_textureWidth = 256;
	uint32_t m_textureHeight = 256;
};

}
