#pragma once

// How each Direct3D format is stored and sampled in OpenGL.

#include "Platform/D3d9/D3d9Types.h"

#include <GL/glcorearb.h>

namespace korvane::d3d9
{

struct FormatInfo
{
	D3DFORMAT format = D3DFMT_UNKNOWN;
	GLenum internalFormat = 0;
	GLenum dataFormat = 0;
	GLenum dataType = 0;
	UINT blockEdge = 1;     // texels per block edge (4 for DXT)
	UINT blockBytes = 0;    // bytes per block (per texel when the edge is 1)
	GLint swizzle[4] = { GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA };
	bool compressed = false;
	bool depth = false;
	bool stencil = false;
	bool renderTarget = false;  // usable as a colour render target
	bool texture = false;       // usable as a texture
	bool floatData = false;

	UINT rowPitch(UINT width) const { return blockBytes * ((width + blockEdge - 1) / blockEdge); }
	UINT rows(UINT height) const { return (height + blockEdge - 1) / blockEdge; }
	UINT levelSize(UINT width, UINT height) const { return rowPitch(width) * rows(height); }
};

// Null for a format the layer does not offer.
const FormatInfo* formatInfo(D3DFORMAT format);

// Level dimension, at least 1.
inline UINT mipDimension(UINT size, UINT level)
{
	UINT d = size >> level;
	return d ? d : 1;
}

// Number of levels of a full chain down to 1 × 1 × 1.
UINT fullMipCount(UINT width, UINT height, UINT depth);

}
