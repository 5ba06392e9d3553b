#pragma once

#include <atomic>
#include <cstdint>
#include "Core/Ref.h"
#include "Render/Types.h"
#include "Resource/IResourceFactory.h"

namespace korvane::db
{
class Database;
}

namespace korvane::render
{
class IRenderSystem;
}

namespace korvane::render
{

/*! Makes the live textures (product type ITexture) of texture assets: a TextureResource object
 * with the texels in the instance's "Data" stream, version 5, optionally zlib-compressed. Every
 * level goes to the render system in one creation call.
 *
 * skipMips drops that many of the largest levels of simple textures, unless a texture has no
 * more levels than that. A stream is checked against its header before anything is allocated:
 * sizes and level counts the render system cannot take, a cube whose format is not 4 bytes a
 * texel, or texels that end early are refused with an error line.
 */
class TextureFactory : public resource::IResourceFactory
{
	KORVANE_RTTI_CLASS;

public:
	TextureFactory(db::Database* database, IRenderSystem* renderSystem, int32_t skipMips);

	TypeSet getResourceTypes() const override;

	bool isCacheable() const override;

	Ref<Object> create(resource::IResourceManager* resourceManager, const TypeInfo& productType, const Guid& guid) const override;

	//! Applies to textures created from now on; loader threads may be creating one meanwhile.
	void setSkipMips(int32_t skipMips) { m_skipMips.store(skipMips, std::memory_order_relaxed); }

	int32_t getSkipMips() const { return m_skipMips.load(std::memory_order_relaxed); }

private:
	Ref<db::Database> m_database;
	Ref<IRenderSystem> m_renderSystem;
	std::atomic<int32_t> m_skipMips;
};

//! Bytes of levels 0 to mipCount - 1 with the shifted sizes raised to 1; 0 when mipCount is below 1.
uint32_t getTextureMipChainSize(TextureFormat format, int32_t width, int32_t height, int32_t mipCount);

}
