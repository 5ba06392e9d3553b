/*
 * Computes texture pitches and byte sizes from a table of block geometry. The pitch and size
 * functions round texels up to whole blocks and multiply by the bytes per block; the mip variants
 * first reduce the dimensions to the level.
 */
#include "Render/TextureFormatSizes.h"

namespace korvane::render
{
namespace
{

struct BlockInfo
{
	uint32_t denom;
	uint32_t size;
};

// Indexed by TextureFormat, so the order must match the enum; TfInvalid has size 0.
const BlockInfo c_blocks[] = {
	{ 1, 0 }, { 1, 1 }, { 1, 4 }, { 1, 8 }, { 1, 16 }, { 1, 4 }, { 1, 8 }, { 1, 2 }, { 1, 4 },
	{ 4, 8 }, { 4, 16 }, { 4, 16 }, { 4, 16 }, { 4, 16 },
};

const BlockInfo& blockOf(TextureFormat format)
{
	// The unsigned cast makes a negative format large, so it also falls back to entry 0.
	return uint32_t(format) < sizeof(c_blocks) / sizeof(c_blocks[0]) ? c_blocks[format] : c_blocks[0];
}

uint32_t blocks(uint32_t size, uint32_t denom)
{
	// Rounds up: 5 texels at denom 4 give (5 + 3) / 4 = 2 blocks.
	return (size + denom - 1) / denom;
}

}

uint32_t getTextureBlockDenom(TextureFormat format)
{
	return blockOf(format).denom;
}

uint32_t getTextureBlockSize(TextureFormat format)
{
	return blockOf(format).size;
}

uint32_t getTextureRowPitch(TextureFormat format, uint32_t width)
{
	const BlockInfo& block = blockOf(format);
	return block.size * blocks(width, block.denom);
}

uint32_t getTextureSize(TextureFormat format, uint32_t width, uint32_t height)
{
	const BlockInfo& block = blockOf(format);
	return block.size * blocks(width, block.denom) * blocks(height, block.denom);
}

uint32_t getTextureMipDimension(uint32_t size, uint32_t level)
{
	// Shifting 32 bits by 32 or more is undefined, hence the test; size 5 at level 3 becomes 0,
	// then 1.
	const uint32_t shifted = level < 32 ? size >> level : 0;
	return shifted > 0 ? shifted : 1;
}

uint32_t getTextureMipPitch(TextureFormat format, uint32_t width, uint32_t level)
{
	return getTextureRowPitch(format, getTextureMipDimension(width, level));
}

uint32_t getTextureMipSize(TextureFormat format, uint32_t width, uint32_t height, uint32_t level)
{
	// DXT5 at 16 × 16, level 3, is 2 × 2 texels and still takes a whole block of 16 bytes.
	return getTextureSize(format, getTextureMipDimension(width, level), getTextureMipDimension(height, level));
}

}
