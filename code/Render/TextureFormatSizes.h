#pragma once

#include <cstdint>
#include "Render/Types.h"

namespace korvane::render
{

// Storage geometry of the texture formats: a block spans denom × denom texels
// (4 for the DXT formats, else 1) and takes a fixed number of bytes.

uint32_t getTextureBlockDenom(TextureFormat format);

uint32_t getTextureBlockSize(TextureFormat format);

uint32_t getTextureRowPitch(TextureFormat format, uint32_t width);

uint32_t getTextureSize(TextureFormat format, uint32_t width, uint32_t height);

// The size at a level, never below 1.
uint32_t getTextureMipDimension(uint32_t size, uint32_t level);

uint32_t getTextureMipPitch(TextureFormat format, uint32_t width, uint32_t level);

uint32_t getTextureMipSize(TextureFormat format, uint32_t width, uint32_t height, uint32_t level);

}
