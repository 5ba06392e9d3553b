#pragma once

#include <cstdint>
#include <map>
#include "Core/Object.h"
#include "Core/Ref.h"

namespace korvane::render
{
class IRenderSystem;
class ITexture;
}

namespace korvane::flash
{

class FlashBitmap;
class FlashFillStyle;
class FlashShape;

/*! The textures of gradient fills and bitmaps, made once per fill style or bitmap and kept
 * until destroy: a linear gradient becomes a 256 × 1 ramp, a radial one a 64 × 64 image of the
 * colour by distance from the centre, a bitmap a texture of its pixels. Entries are keyed by the
 * record's identity; each holds the object that owns the record, so that no later record can
 * take its address while the entry lives. A kind without a texture, or a texture the system
 * cannot make, is kept as an empty entry and not tried again. Used on the recording thread only.
 */
class AccGradientCache : public Object
{
public:
	explicit AccGradientCache(render::IRenderSystem* renderSystem);

	~AccGradientCache() override;

	//! The texture of a gradient fill style of the shape; null for a kind without one.
	Ref<render::ITexture> getGradientTexture(const FlashShape* owner, const FlashFillStyle& fillStyle);

	//! The texture of the bitmap's pixels; null when none could be made.
	Ref<render::ITexture> getBitmapTexture(const FlashBitmap* bitmap);

	//! Destroys every texture made and empties the cache.
	void destroy();

	//! Textures made so far (empty entries not counted), and lookups answered from the cache.
	uint32_t getCreatedCount() const { return m_created; }

	uint32_t getReusedCount() const { return m_reused; }

	uint32_t getEntryCount() const { return uint32_t(m_textures.size()); }

	//! The 256 texels (R, G, B, A) of a linear ramp; texels past the last stop repeat its colour.
	static void buildLinearRamp(const FlashFillStyle& fillStyle, uint8_t* outTexels);

	//! The 64 × 64 texels of a radial image.
	static void buildRadialImage(const FlashFillStyle& fillStyle, uint8_t* outTexels);

private:
	struct Entry
	{
		Ref<const Object> owner;
		Ref<render::ITexture> texture;
	};

	Ref<render::IRenderSystem> m_renderSystem;
	std::map<uint64_t, Entry> m_textures;
	uint32_t m_created = 0;
	uint32_t m_reused = 0;

	Ref<render::ITexture> createTexture(int32_t width, int32_t height, const void* texels);
};

}
