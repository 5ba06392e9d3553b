#include <gtest/gtest.h>

#include "Render/TextureFormatSizes.h"

using namespace korvane::render;

namespace
{

struct FormatRow
{
	TextureFormat format;
	uint32_t denom;
	uint32_t blockSize;
};

// The storage table of the formats, as the formats' definitions give it (DXT: 4×4 blocks of
// 8 bytes for DXT1, 16 for the others).
const FormatRow c_formats[] = {
	{ TfInvalid, 1, 0 }, { TfR8, 1, 1 }, { TfR8G8B8A8, 1, 4 }, { TfR16G16B16A16F, 1, 8 }, { TfR32G32B32A32F, 1, 16 },
	{ TfR16G16F, 1, 4 }, { TfR32G32F, 1, 8 }, { TfR16F, 1, 2 }, { TfR32F, 1, 4 }, { TfDXT1, 4, 8 }, { TfDXT2, 4, 16 },
	{ TfDXT3, 4, 16 }, { TfDXT4, 4, 16 }, { TfDXT5, 4, 16 },
};

}

TEST(TextureFormatSizesTest, BlockTable)
{
	for (const FormatRow& row : c_formats)
	{
		SCOPED_TRACE(int(row.format));
		EXPECT_EQ(getTextureBlockDenom(row.format), row.denom);
		EXPECT_EQ(getTextureBlockSize(row.format), row.blockSize);
		// A 10 × 6 surface: 3 × 2 blocks of 4, or 10 × 6 texels.
		const uint32_t blocks = row.denom == 4 ? 3 * 2 : 10 * 6;
		EXPECT_EQ(getTextureSize(row.format, 10, 6), blocks * row.blockSize);
	}
}

TEST(TextureFormatSizesTest, EdgeCases)
{
	EXPECT_EQ(getTextureSize(TfDXT1, 256, 256), 32768u);
	EXPECT_EQ(getTextureMipSize(TfDXT1, 256, 256, 8), 8u);
	EXPECT_EQ(getTextureRowPitch(TfDXT5, 6), 32u);
	EXPECT_EQ(getTextureMipSize(TfR8G8B8A8, 16, 16, 2), 64u);
	EXPECT_EQ(getTextureMipPitch(TfR8G8B8A8, 16, 2), 16u);
	EXPECT_EQ(getTextureMipSize(TfInvalid, 64, 64, 0), 0u);
	EXPECT_EQ(getTextureRowPitch(TfInvalid, 64), 0u);
	for (uint32_t level = 0; level < 12; ++level)
		EXPECT_EQ(getTextureMipDimension(1, level), 1u);
	EXPECT_EQ(getTextureMipDimension(64, 3), 8u);
	// A 6-texel-high DXT level has two block rows.
	EXPECT_EQ(getTextureMipSize(TfDXT3, 8, 6, 0), 2u * 2u * 16u);
}
