/*
 * Turns a block of texel bytes into an immutable texture with a single mip level.
 */
#include "Render/IRenderSystem.h"
#include "Render/ISimpleTexture.h"
#include "World/PostProcess/RandomTexture.h"

namespace korvane::world
{

Ref<render::ISimpleTexture> createRandomTexture(render::IRenderSystem* renderSystem, const std::vector<uint8_t>& texels)
{
	// The size must be exactly 128 × 128 × 4 = 65536 bytes, since the description below passes
	// only a pointer and a pitch.
	if (!renderSystem || texels.size() != size_t(RandomTextureSide * RandomTextureSide * 4))
		return nullptr;

	render::SimpleTextureCreateDesc desc;
	desc.width = RandomTextureSide;
	desc.height = RandomTextureSide;
	desc.mipCount = 1;
	desc.format = render::TfR8G8B8A8;
	desc.immutable = true;
	desc.initialData[0].data = texels.data();
	desc.initialData[0].pitch = RandomTextureSide * 4;
	return renderSystem->createSimpleTexture(desc);
}

}
