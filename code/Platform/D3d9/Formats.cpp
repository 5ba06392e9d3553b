/*
 * Maps Direct3D 9 formats to their OpenGL storage, upload layout and abilities, and counts mip
 * levels. Small builders fill the records of a static table, and formatInfo searches it after two
 * stencil formats kept apart. The records live until the program ends, so callers may keep the
 * pointers they get.
 */
#include "Platform/D3d9/Formats.h"

#include "Platform/D3d9/GlApi.h"

#include <algorithm>
#include <array>

namespace korvane::d3d9
{
namespace
{

// For uncompressed colour formats, where blockBytes is the size of one texel. These can all be
// sampled; whether they can be drawn to is the caller's choice.
FormatInfo make(D3DFORMAT format, GLenum internalFormat, GLenum dataFormat, GLenum dataType, UINT blockBytes, bool renderTarget)
{
	FormatInfo f;
	f.format = format;
	f.internalFormat = internalFormat;
	f.dataFormat = dataFormat;
	f.dataType = dataType;
	f.blockBytes = blockBytes;
	f.renderTarget = renderTarget;
	f.texture = true;
	f.floatData = dataType == GL_FLOAT || dataType == GL_HALF_FLOAT;
	return f;
}

// Takes the record by value and returns the changed copy, so it can wrap make() inside the table.
// Each argument names the source that a sampled channel reads from.
FormatInfo swizzled(FormatInfo f, GLint r, GLint g, GLint b, GLint a)
{
	f.swizzle[0] = r;
	f.swizzle[1] = g;
	f.swizzle[2] = b;
	f.swizzle[3] = a;
	return f;
}

// Here blockBytes covers a block of 4 × 4 texels: 8 bytes for DXT1, 16 for the others. No upload
// format or type is set.
FormatInfo compressed(D3DFORMAT format, GLenum internalFormat, UINT blockBytes)
{
	FormatInfo f;
	f.format = format;
	f.internalFormat = internalFormat;
	f.blockEdge = 4;
	f.blockBytes = blockBytes;
	f.compressed = true;
	f.texture = true;
	return f;
}

FormatInfo depth(D3DFORMAT format, GLenum internalFormat, bool stencil)
{
	FormatInfo f;
	f.format = format;
	f.internalFormat = internalFormat;
	f.blockBytes = 4;
	f.depth = true;
	f.stencil = stencil;
	return f;
}

// Missing channels read as Direct3D 9 gives them: 1 for absent green, blue and
// alpha of the float formats, luminance replicated. A8R8G8B8 data is BGRA in memory.
const std::array<FormatInfo, 18>& table()
{
	// Built on the first call and shared afterwards. The array size is written out, so a new entry
	// must raise it here and in the return type.
	static const std::array<FormatInfo, 18> formats = {
		make(D3DFMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, true),
		swizzled(make(D3DFMT_X8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, true), GL_RED, GL_GREEN, GL_BLUE, GL_ONE),
		swizzled(make(D3DFMT_L8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false), GL_RED, GL_RED, GL_RED, GL_ONE),
		make(D3DFMT_A16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, true),
		make(D3DFMT_A32B32G32R32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, true),
		swizzled(make(D3DFMT_G16R16F, GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, true), GL_RED, GL_GREEN, GL_ONE, GL_ONE),
		swizzled(make(D3DFMT_G32R32F, GL_RG32F, GL_RG, GL_FLOAT, 8, true), GL_RED, GL_GREEN, GL_ONE, GL_ONE),
		swizzled(make(D3DFMT_R16F, GL_R16F, GL_RED, GL_HALF_FLOAT, 2, true), GL_RED, GL_ONE, GL_ONE, GL_ONE),
		swizzled(make(D3DFMT_R32F, GL_R32F, GL_RED, GL_FLOAT, 4, true), GL_RED, GL_ONE, GL_ONE, GL_ONE),
		compressed(D3DFMT_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1, 8),
		// Premultiplied DXT2 and DXT4 are stored as DXT3 and DXT5; the flag changes nothing when sampling.
		compressed(D3DFMT_DXT2, GL_COMPRESSED_RGBA_S3TC_DXT3, 16),
		compressed(D3DFMT_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3, 16),
		compressed(D3DFMT_DXT4, GL_COMPRESSED_RGBA_S3TC_DXT5, 16),
		compressed(D3DFMT_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5, 16),
		depth(D3DFMT_D16, GL_DEPTH_COMPONENT16, false),
		depth(D3DFMT_D24X8, GL_DEPTH_COMPONENT24, false),
		depth(D3DFMT_D32, GL_DEPTH_COMPONENT32F, false),
		depth(D3DFMT_D24S8, GL_DEPTH24_STENCIL8, true),
	};
	return formats;
}

// Formats with less stencil than the GL storage gives (1 or 4 bits) share D24S8's storage.
const FormatInfo& d15s1()
{
	static const FormatInfo f = depth(D3DFMT_D15S1, GL_DEPTH24_STENCIL8, true);
	return f;
}

const FormatInfo& d24x4s4()
{
	static const FormatInfo f = depth(D3DFMT_D24X4S4, GL_DEPTH24_STENCIL8, true);
	return f;
}

}

// Gives null for a format without a record, which CheckDeviceFormat reports as not available.
const FormatInfo* formatInfo(D3DFORMAT format)
{
	if (format == D3DFMT_D15S1)
		return &d15s1();
	if (format == D3DFMT_D24X4S4)
		return &d24x4s4();
	for (const FormatInfo& f : table())
		if (f.format == format)
			return &f;
	return nullptr;
}

// Counts the levels down to 1 × 1 × 1, led by the largest edge. 256 × 64 gives 9, and 5 × 3 gives
// 3 (5, 2, 1).
UINT fullMipCount(UINT width, UINT height, UINT depth)
{
	// The 1 in the list makes zero sizes count as one level.
	UINT size = std::max({ width, height, depth, 1u });
	UINT levels = 1;
	while (size > 1)
	{
		size >>= 1;
		++levels;
	}
	return levels;
}

}
