/*
 * Turns DXT blocks into packed RGBA rows on the CPU. decode walks the block grid and decodeBlock
 * fills a scratch array of 16 texels for each block, from which the part inside the image is
 * copied out. Colours are written first with an alpha of their own, which the DXT2 to DXT5 paths
 * then overwrite.
 */
#include "Platform/D3d9/DxtDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace korvane::d3d9
{
namespace
{

WORD word(const BYTE* p)
{
	return WORD(p[0] | (p[1] << 8));
}

// Repeats the top bits in the low ones so that the full range is reached: red 31 gives 255 and red
// 16 gives 132.
void expand565(WORD c, int out[3])
{
	int r = (c >> 11) & 31;
	int g = (c >> 5) & 63;
	int b = c & 31;
	out[0] = (r << 3) | (r >> 2);
	out[1] = (g << 2) | (g >> 4);
	out[2] = (b << 3) | (b >> 2);
}

// The colour half of every DXT block. Only DXT1 has the three-colour mode
// (with transparent black) when the first endpoint is not above the second.
void decodeColors(const BYTE* block, bool threeColorMode, BYTE texels[16][4])
{
	WORD c0 = word(block);
	WORD c1 = word(block + 2);
	int palette[4][4];
	expand565(c0, palette[0]);
	expand565(c1, palette[1]);
	palette[0][3] = palette[1][3] = palette[2][3] = palette[3][3] = 255;
	bool fourColors = !threeColorMode || c0 > c1;
	for (int k = 0; k < 3; ++k)
	{
		if (fourColors)
		{
			// Adding 1 before dividing rounds to nearest: endpoints 255 and 0 give 170 here and 85
			// below.
			palette[2][k] = (2 * palette[0][k] + palette[1][k] + 1) / 3;
			palette[3][k] = (palette[0][k] + 2 * palette[1][k] + 1) / 3;
		}
		else
		{
			palette[2][k] = (palette[0][k] + palette[1][k]) / 2;
			palette[3][k] = 0;
		}
	}
	if (!fourColors)
		palette[3][3] = 0;
	for (int i = 0; i < 16; ++i)
	{
		// Two bits per texel, lowest first, one byte per row: texel 6 takes bits 4 and 5 of
		// block[5].
		int index = (block[4 + i / 4] >> (2 * (i % 4))) & 3;
		for (int k = 0; k < 4; ++k)
			texels[i][k] = BYTE(palette[index][k]);
	}
}

void decodeExplicitAlpha(const BYTE* block, BYTE texels[16][4])
{
	for (int i = 0; i < 16; ++i)
	{
		int nibble = (block[i / 2] >> (4 * (i % 2))) & 15;
		// Multiplying by 17 spreads 0 to 15 over 0 to 255: 8 becomes 136.
		texels[i][3] = BYTE(nibble * 17);
	}
}

void decodeInterpolatedAlpha(const BYTE* block, BYTE texels[16][4])
{
	int a[8];
	a[0] = block[0];
	a[1] = block[1];
	if (a[0] > a[1])
	{
		// Six steps between the endpoints: 255 and 0 give 219 for a[2] down to 36 for a[7].
		for (int i = 1; i < 7; ++i)
			a[i + 1] = ((7 - i) * a[0] + i * a[1] + 3) / 7;
	}
	else
	{
		// Four steps, leaving the last two codes for exact 0 and 255.
		for (int i = 1; i < 5; ++i)
			a[i + 1] = ((5 - i) * a[0] + i * a[1] + 2) / 5;
		a[6] = 0;
		a[7] = 255;
	}
	// The 48 index bits, three per texel, cross byte borders, so they are joined into one
	// little-endian number first.
	std::uint64_t bits = 0;
	for (int b = 0; b < 6; ++b)
		bits |= std::uint64_t(block[2 + b]) << (8 * b);
	for (int i = 0; i < 16; ++i)
		texels[i][3] = BYTE(a[(bits >> (3 * i)) & 7]);
}

}

void DxtDecoder::decodeBlock(D3DFORMAT format, const BYTE* block, BYTE texels[16][4])
{
	switch (format)
	{
	case D3DFMT_DXT1:
		decodeColors(block, true, texels);
		break;
	case D3DFMT_DXT2:
	case D3DFMT_DXT3:
		// The alpha half comes first in the block, but colours must be decoded first because
		// decodeColors also writes alpha.
		decodeColors(block + 8, false, texels);
		decodeExplicitAlpha(block, texels);
		break;
	default:
		decodeColors(block + 8, false, texels);
		decodeInterpolatedAlpha(block, texels);
		break;
	}
}

void DxtDecoder::decode(D3DFORMAT format, const BYTE* blocks, UINT width, UINT height, BYTE* rgba)
{
	const UINT blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
	// Rounds up to whole blocks: a width of 5 needs two, and the second supplies one column.
	const UINT blocksWide = (width + 3) / 4;
	const UINT blocksHigh = (height + 3) / 4;
	BYTE texels[16][4];
	for (UINT by = 0; by < blocksHigh; ++by)
		for (UINT bx = 0; bx < blocksWide; ++bx)
		{
			decodeBlock(format, blocks + (std::size_t(by) * blocksWide + bx) * blockBytes, texels);
			// Blocks of levels smaller than 4 × 4 texels reach past the image: those texels are dropped.
			UINT columns = std::min(4u, width - bx * 4);
			UINT rows = std::min(4u, height - by * 4);
			for (UINT y = 0; y < rows; ++y)
				std::memcpy(rgba + ((std::size_t(by) * 4 + y) * width + bx * 4) * 4, texels[y * 4], std::size_t(columns) * 4);
		}
}

}
