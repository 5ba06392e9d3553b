#pragma once

#include <cstdint>
#include <vector>
#include "Core/Ref.h"

namespace korvane::render
{
class IRenderSystem;
class ISimpleTexture;
}

namespace korvane::world
{

//! Side of the random textures of the shadow-mask and ambient-occlusion steps.
constexpr int32_t RandomTextureSide = 128;

/*! An immutable 128 × 128 texture of four-byte texels given in memory order, rows from the top;
 * null when it cannot be made.
 */
Ref<render::ISimpleTexture> createRandomTexture(render::IRenderSystem* renderSystem, const std::vector<uint8_t>& texels);

}
