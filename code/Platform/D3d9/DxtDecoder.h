#pragma once

#include "Platform/D3d9/D3d9Types.h"

namespace korvane::d3d9
{

// Decodes DXT1–5 blocks to RGBA bytes. OpenGL stores S3TC only in 2D images
// (and cube faces), while Direct3D 9 has DXT volume textures: those are kept
// compressed in memory for locking and decoded when they are uploaded.
class DxtDecoder
{
public:
	// Decodes one image of width × height texels, stored as rows of
	// ceil(width / 4) blocks, into width × height RGBA texels, rows packed.
	// DXT2 and DXT4 decode as DXT3 and DXT5: sampling ignores premultiplication.
	static void decode(D3DFORMAT format, const BYTE* blocks, UINT width, UINT height, BYTE* rgba);

private:
	static void decodeBlock(D3DFORMAT format, const BYTE* block, BYTE texels[16][4]);
};

}
