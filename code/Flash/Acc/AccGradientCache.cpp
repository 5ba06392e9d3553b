/*
 * Turns gradient fills and bitmap pixels into immutable RGBA textures and remembers the results in
 * one map. Both lookups take the same path: search by address, and on a miss build or fetch the
 * texels, create the texture and store an entry, which may hold null. The reference in the entry
 * keeps the keyed object's owner alive. After destroy the render system is gone, so later misses
 * store null entries.
 */
#include "Flash/Acc/AccGradientCache.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include "Flash/FlashBitmap.h"
#include "Flash/FlashFillStyle.h"
#include "Flash/FlashShape.h"
#include "Render/IRenderSystem.h"
#include "Render/ISimpleTexture.h"

namespace korvane::flash
{
namespace
{

uint64_t keyOf(const void* record)
{
	return uint64_t(reinterpret_cast<uintptr_t>(record));
}

void writeTexel(uint8_t* texel, const SwfColor& color)
{
	texel[0] = color.red;
	texel[1] = color.green;
	texel[2] = color.blue;
	texel[3] = color.alpha;
}

// Blends linearly and truncates each channel: 0 and 255 at f = 0.5 give 127. f must lie within 0
// to 1, or a result may not fit a byte.
SwfColor mix(const SwfColor& a, const SwfColor& b, float f)
{
	auto channel = [f](uint8_t x, uint8_t y) { return uint8_t(int32_t(float(x) * (1.0f - f) + float(y) * f)); };
	return SwfColor{ channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue), channel(a.alpha, b.alpha) };
}

// The gradient's colour at a position, the records taken as ascending.
SwfColor colorAt(const AlignedArray<FlashFillStyle::ColorRecord>& records, float p)
{
	if (records.size() == 1)
		return records[0].color;
	// Looks for the pair of stops around p and ends at the last pair at the latest, so i + 1 stays
	// a valid index. The caller must pass at least one record.
	uint32_t i = 0;
	while (i + 2 < records.size() && !(p <= records[i + 1].ratio))
		++i;
	const FlashFillStyle::ColorRecord& a = records[i];
	const FlashFillStyle::ColorRecord& b = records[i + 1];
	if (p <= a.ratio)
		return a.color;
	if (p >= b.ratio)
		return b.color;
	const float span = b.ratio - a.ratio;
	return mix(a.color, b.color, span > 0.0f ? (p - a.ratio) / span : 0.0f);
}

}

AccGradientCache::AccGradientCache(render::IRenderSystem* renderSystem)
:	m_renderSystem(renderSystem)
{
}

AccGradientCache::~AccGradientCache() = default;

void AccGradientCache::buildLinearRamp(const FlashFillStyle& fillStyle, uint8_t* outTexels)
{
	const AlignedArray<FlashFillStyle::ColorRecord>& records = fillStyle.getColorRecords();
	if (records.empty())
	{
		std::fill(outTexels, outTexels + 256 * 4, uint8_t(0));
		return;
	}
	// c is the first texel not yet written. Stops at 0, 0.5 and 1 give d = 128 and then 256, so
	// the first pair fills texels 0 to 127 and the second 128 to 255.
	int32_t c = 0;
	for (uint32_t i = 1; i < records.size(); ++i)
	{
		// Ratios come within 0 to 1 from the reader; the bound keeps any other value inside the ramp.
		const float ratio = std::clamp(records[i].ratio, 0.0f, 1.0f);
		const int32_t d = int32_t(ratio * 256.0f);
		// A stop that does not advance writes no texels, yet its colour starts the next blend:
		// ratios 0, 0.5, 0.5, 1 make a hard edge at texel 128.
		if (c < d)
		{
			for (int32_t x = c; x < d; ++x)
				writeTexel(outTexels + x * 4, mix(records[i - 1].color, records[i].color, float(x - c) / float(d - c)));
			c = d;
		}
	}
	// Past the last stop the ramp keeps its last colour.
	for (int32_t x = c; x < 256; ++x)
		writeTexel(outTexels + x * 4, records.back().color);
}

void AccGradientCache::buildRadialImage(const FlashFillStyle& fillStyle, uint8_t* outTexels)
{
	const AlignedArray<FlashFillStyle::ColorRecord>& records = fillStyle.getColorRecords();
	for (int32_t y = 0; y < 64; ++y)
	{
		for (int32_t x = 0; x < 64; ++x)
		{
			// The factor is about 2 / 63 and takes columns 0 to 63 onto -1 to 1. The distance
			// reaches about 1.41 in the corners, where colorAt holds the last colour once its stop
			// is passed.
			const float u = float(x) * 0.031746034f - 1.0f;
			const float v = float(y) * 0.031746034f - 1.0f;
			const SwfColor color = records.empty() ? SwfColor{ 0, 0, 0, 0 } : colorAt(records, std::sqrt(u * u + v * v));
			writeTexel(outTexels + (y * 64 + x) * 4, color);
		}
	}
}

Ref<render::ITexture> AccGradientCache::getGradientTexture(const FlashShape* owner, const FlashFillStyle& fillStyle)
{
	// The key is the address alone, so a fill style changed after its first lookup still gets the
	// old texture.
	const uint64_t key = keyOf(&fillStyle);
	auto it = m_textures.find(key);
	if (it != m_textures.end())
	{
		++m_reused;
		return it->second.texture;
	}

	Ref<render::ITexture> texture;
	if (fillStyle.getGradientType() == FlashFillStyle::GtLinear)
	{
		uint8_t texels[256 * 4];
		buildLinearRamp(fillStyle, texels);
		texture = createTexture(256, 1, texels);
	}
	else if (fillStyle.getGradientType() == FlashFillStyle::GtRadial)
	{
		std::vector<uint8_t> texels(64 * 64 * 4);
		buildRadialImage(fillStyle, texels.data());
		texture = createTexture(64, 64, texels.data());
	}
	m_textures[key] = Entry{ Ref<const Object>(owner), texture };
	return texture;
}

Ref<render::ITexture> AccGradientCache::getBitmapTexture(const FlashBitmap* bitmap)
{
	// The bitmap is its own owner in the entry. It must not be null, since a miss reads its size
	// at once.
	const uint64_t key = keyOf(bitmap);
	auto it = m_textures.find(key);
	if (it != m_textures.end())
	{
		++m_reused;
		return it->second.texture;
	}
	Ref<render::ITexture> texture;
	if (bitmap->getImageWidth() > 0 && bitmap->getImageHeight() > 0 && bitmap->getBits())
		texture = createTexture(bitmap->getImageWidth(), bitmap->getImageHeight(), bitmap->getBits());
	m_textures[key] = Entry{ Ref<const Object>(bitmap), texture };
	return texture;
}

Ref<render::ITexture> AccGradientCache::createTexture(int32_t width, int32_t height, const void* texels)
{
	if (!m_renderSystem)
		return nullptr;
	render::SimpleTextureCreateDesc desc;
	desc.width = width;
	desc.height = height;
	desc.mipCount = 1;
	desc.format = render::TfR8G8B8A8;
	desc.immutable = true;
	desc.initialData[0].data = texels;
	// Rows are tightly packed at four bytes a pixel, so a bitmap's bits must have that layout too.
	desc.initialData[0].pitch = uint32_t(width) * 4;
	Ref<render::ITexture> texture = m_renderSystem->createSimpleTexture(desc);
	if (texture)
		++m_created;
	return texture;
}

void AccGradientCache::destroy()
{
	// Textures are destroyed outright even when a shape's batch still refers to one, so such a
	// shape must not be drawn afterwards.
	for (auto& [key, entry] : m_textures)
	{
		if (entry.texture)
			entry.texture->destroy();
	}
	m_textures.clear();
	m_renderSystem = nullptr;
}

}
